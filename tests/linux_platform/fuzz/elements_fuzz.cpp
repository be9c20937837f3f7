// libFuzzer target over the element reader and the warnings made of what it reads.
// A probe response's and a beacon's elements, as any radio in range may send them: the input is
// the length of the first frame's elements (two bytes, little-endian), then both frames' elements.
#include "linux_platform/scan_facts.h"
#include "linux_platform/warnings.h"

#include <cstdlib>
#include <cstring>

namespace
{

void check(bool holds)
{
	if (!holds)
		abort();
}

// What the records may hold, whatever the elements said.
void checkRecord(const BssFacts &f)
{
	const SS_BssRecord &r = f.record;
	check(f.ssidLen <= SSID_MAX_LEN);
	check(r.apName[SS_AP_NAME_LEN - 1] == 0);
	check(r.countryString[SS_COUNTRY_LEN - 1] == 0);
	check(((r.basicRateMap | r.optionalRateMap) >> SS_RATE_COUNT) == 0);
	for (uint8_t b : r.channelPower)
		check(b == 0 || (b & ~SS_CHANNEL_POWER_MASK) == 0x20);
	check((r.flags & ~0x7fu) == 0);
	check((r.flags & SS_FLAG_QUORL_POWER) == 0);
	check((r.security & SS_SEC_MCAST_MASK) < SS_CIPHER_COUNT);
	check((r.security & 0xc0fff000u) == 0); // no second set, no AKM past the table
	check(r.uapsdSupported <= r.wmmSupported);
	check(r.proxyArp == (r.proxyArpFlags ? 1 : 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 2)
		return 0;
	size_t first = data[0] | data[1] << 8;
	data += 2;
	size -= 2;
	if (first > size)
		first = size;
	ScanEntry entry;
	entry.frequency = 2437;
	entry.capability = CAP_ESS | CAP_PRIVACY;
	entry.beaconInterval = 100;
	entry.ies.assign(data, data + first);
	entry.beaconIes.assign(data + first, data + size);
	BssFacts facts;
	scanFacts(entry, &facts);
	checkRecord(facts);

	// Against a reference made of the same elements on another band: every rule runs.
	BssFacts ref = facts;
	ref.band = BAND_5GHZ;
	ref.record.channel = 36;
	const Warnings w = warningsAgainst(facts, ref);
	check((w.warningFlags >> SS_WARNING_COUNT) == 0);
	check((w.acWarningFlags >> 16) == 0);
	check((referenceWarnings(facts) >> SS_WARNING_COUNT) == 0);
	check(warningsAgainst(facts, facts).warningFlags ==
	      (referenceWarnings(facts) &
	       ((1u << SS_WARN_FREQUENCY_HOPPING) | (1u << SS_WARN_CFIE) | (1u << SS_WARN_IBSS))));
	return 0;
}
