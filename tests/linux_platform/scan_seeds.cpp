// scan_seeds IFNAME DIR: the kernel's scan results for an interface as seeds of elements_fuzz.
// One file per scan result, lab-<bssid>-<n> (the kernel may hold one access point twice), in the
// fuzz target's input form: the length of the probe response's elements (two bytes,
// little-endian), those elements, then the beacon's.
#include "linux_platform/nl80211.h"

#include <net/if.h>

#include <cstdio>
#include <string>

namespace
{

bool writeSeed(const std::string &path, const ScanEntry &e)
{
	FILE *file = fopen(path.c_str(), "wb");
	if (!file)
		return false;
	const size_t first = e.ies.size() > 0xffff ? 0xffff : e.ies.size();
	const unsigned char length[2] = {static_cast<unsigned char>(first & 0xff),
	                                 static_cast<unsigned char>(first >> 8)};
	const bool ok =
	        fwrite(length, 1, 2, file) == 2 && fwrite(e.ies.data(), 1, first, file) == first &&
	        fwrite(e.beaconIes.data(), 1, e.beaconIes.size(), file) == e.beaconIes.size();
	return fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char **argv)
{
	if (argc != 3) {
		fprintf(stderr, "usage: scan_seeds IFNAME DIR\n");
		return 2;
	}
	Nl80211 *nl = nullptr;
	const unsigned ifindex = if_nametoindex(argv[1]);
	std::vector<ScanEntry> entries;
	if (!ifindex || nl80211Open(&nl) != 0 || nl80211GetScan(nl, ifindex, &entries) < 0) {
		fprintf(stderr, "scan_seeds: no scan results for %s\n", argv[1]);
		return 1;
	}
	for (size_t n = 0; n < entries.size(); n++) {
		const ScanEntry &e = entries[n];
		char name[40];
		snprintf(name, sizeof(name), "lab-%02x%02x%02x%02x%02x%02x-%zu", e.bssid[0],
		         e.bssid[1], e.bssid[2], e.bssid[3], e.bssid[4], e.bssid[5], n);
		const std::string path = std::string(argv[2]) + "/" + name;
		if (!writeSeed(path, e)) {
			perror(path.c_str());
			return 1;
		}
	}
	nl80211Close(nl);
	printf("%zu scan results\n", entries.size());
	return 0;
}
