// Writes the elements of every scan result that the kernel holds for an interface, one file per
// access point and frame, as seeds of the element reader's fuzz target: scan_seeds IFNAME DIR.
#include "linux_platform/nl80211.h"

#include <net/if.h>

#include <cstdio>
#include <string>

namespace
{

bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
	FILE *file = fopen(path.c_str(), "wb");
	if (!file)
		return false;
	const bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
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
	for (const ScanEntry &e : entries) {
		char name[32];
		snprintf(name, sizeof(name), "%02x%02x%02x%02x%02x%02x", e.bssid[0], e.bssid[1],
		         e.bssid[2], e.bssid[3], e.bssid[4], e.bssid[5]);
		const std::string base = std::string(argv[2]) + "/" + name;
		if (!writeFile(base + "-ies", e.ies) ||
		    (!e.beaconIes.empty() && !writeFile(base + "-beacon", e.beaconIes))) {
			perror(base.c_str());
			return 1;
		}
	}
	nl80211Close(nl);
	printf("%zu scan results\n", entries.size());
	return 0;
}
