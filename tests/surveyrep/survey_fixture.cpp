// Survey tables built in memory for the report's tests, benchmark and fuzz target.
#include "tests/surveyrep/survey_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Table and name share one zeroed block, counted in 32-bit words and rounded up: 5 bytes would
// take (5 + 3) / 4 = 2 words. The block is on the heap, so table_ stays valid when a fixture is
// moved. storage_ must be declared before table_, which is initialised from it.
SurveyFixture::SurveyFixture(unsigned recordCount, size_t ssidRoom)
    : storage_(new uint32_t[(sizeof(SS_SurveyTable) + ssidRoom + 3) / 4]()),
      table_(reinterpret_cast<SS_SurveyTable *>(storage_.get())), ssidRoom_(ssidRoom)
{
	table_->recordCount = recordCount;
	// Zero is a real access point index, so zeroed entries would look used. The loop covers the
	// whole array, not just the first recordCount records.
	for (SS_BssRecord &r : table_->records)
		for (NeighborEntry &e : r.neighbors)
			e.apIndex = SS_NO_AP_INDEX;
}

// A name longer than the room is cut and still terminated: the default room of 64 holds 63
// characters.
void SurveyFixture::setSsid(const char *ssid)
{
	char *room = reinterpret_cast<char *>(table_) + SS_SURVEY_SSID_OFFSET;
	snprintf(room, ssidRoom_, "%s", ssid);
}

// Takes the first entry whose apIndex is still the unused marker, so entries stand in the order of
// the calls. A full list aborts the program instead of dropping the entry. The reference returned
// points into the fixture's own block.
NeighborEntry &SurveyFixture::addNeighbor(unsigned i, unsigned about, uint32_t seenCount,
                                          int8_t figureA, int8_t figureB)
{
	for (NeighborEntry &e : record(i).neighbors) {
		if (e.apIndex != SS_NO_AP_INDEX)
			continue;
		e = NeighborEntry{static_cast<uint16_t>(about), figureA, figureB, seenCount};
		return e;
	}
	fprintf(stderr, "neighbour list of record %u is full\n", i);
	abort();
}

void nameRecord(SS_BssRecord &record, unsigned i, const char *name)
{
	// The extra byte carries the terminator when it fits: "Lobby" copies 6 bytes. Bytes after a
	// short name are left as they were.
	memcpy(record.apName, name, std::min(strlen(name) + 1, sizeof(record.apName)));
	// Only the low 8 bits of i reach the address, so records 0 and 256 would get the same one.
	const uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, static_cast<uint8_t>(i)};
	memcpy(record.bssid, mac, sizeof(mac));
}

// The extern declarations in the header give these constants external linkage; a const without one
// would be local to this file.
constexpr char SAMPLE_SSID[] = "<img src=x onerror=alert(1)>";
constexpr char HOSTILE_AP_NAME[] = "<img src=x>&\"<i>";

namespace
{

// Each number is a bit position: {0, 1, 2, 5} gives 1 + 2 + 4 + 32 = 0x27.
uint16_t rates(std::initializer_list<unsigned> bits)
{
	uint16_t map = 0;
	for (unsigned b : bits)
		map |= static_cast<uint16_t>(1u << b);
	return map;
}

// Packs the fields without masking, so each value must fit its own bits or it spills into its
// neighbour. The two window limits are stored as exponents, as 802.11 defines them: 4 stands for a
// window of 2^4 - 1 = 15.
void setAc(AcParamRecord &ac, unsigned aci, unsigned aifsn, unsigned ecwMin, unsigned ecwMax,
           uint16_t txop, bool admission)
{
	ac.aciAifsn = static_cast<uint8_t>(aci << SS_AC_ACI_SHIFT | aifsn |
	                                   (admission ? 1u << SS_AC_ACM_BIT : 0));
	ac.ecw = static_cast<uint8_t>(ecwMax << SS_AC_ECWMAX_SHIFT | ecwMin);
	ac.txopLimit = txop;
}

// The common starting point of a record. It overwrites what it sets, so call it before making a
// record's own changes. Flags, warnings and neighbour entries are left alone.
void setPlain(SS_BssRecord &r, unsigned i, const char *name, uint8_t channel)
{
	nameRecord(r, i, name);
	r.notReference = 1;
	r.channel = channel;
	r.frequency = 2407 + 5 * channel;
	r.beaconInterval = 100;
	r.dtimPeriod = 2;
	r.rssiLowest = -80;
	r.rssiHighest = -40;
	r.rssiCurrent = -60;
	r.observationCount = 20 + i;
	r.bssLostCount = i;
	r.quorlVersion = 3;
	// The two rate maps share no bit: 0x027 and 0xFD8 together cover bits 0 to 11.
	r.basicRateMap = rates({0, 1, 2, 5});
	r.optionalRateMap = rates({3, 4, 6, 7, 8, 9, 10, 11});
	r.channelPower[0] = 20;
	r.channelPower[5] = 0x65;
	r.channelPower[10] = 17;
	r.security = 4 | 1u << (SS_SEC_UCAST_FIRST + 4) | 1u << (SS_SEC_AKM_FIRST + 3);
}

} // namespace

SurveyFixture makeSampleSurvey()
{
	SurveyFixture f(SAMPLE_AP_COUNT);
	f.table()->sweepTotal = 10;
	f.setSsid(SAMPLE_SSID);

	SS_BssRecord &lobby = f.record(AP_LOBBY);
	setPlain(lobby, AP_LOBBY, "Lobby", 1);
	// setPlain marks each record as not the reference; this makes the lobby the only one that is.
	lobby.notReference = 0;
	lobby.beaconInterval = 200;
	lobby.flags = SS_FLAG_COUNTRY | SS_FLAG_QBSS_LOAD | SS_FLAG_POWER_CONSTRAINT;
	memcpy(lobby.countryString, "US", 3);
	lobby.channelUtilization = 40;
	lobby.stationCount = 12;
	lobby.admissionCapacity = 900;
	lobby.powerConstraint = 3;
	// Warning bits are set by hand here and nothing derives them from the values above, so a
	// changed value needs its bit changed too.
	lobby.warningFlags = 1u << SS_WARN_BEACON_INTERVAL | 1u << SS_WARN_LOW_RATE |
	                     1u << SS_WARN_COUNTRY_STRING;
	f.addNeighbor(AP_LOBBY, AP_LOBBY, 7, -50, -45);
	f.addNeighbor(AP_LOBBY, AP_OFFICE, 3, -70, -65);
	f.addNeighbor(AP_LOBBY, AP_HOSTILE, 5, -75, -72);

	SS_BssRecord &office = f.record(AP_OFFICE);
	setPlain(office, AP_OFFICE, "Office-2F", 1);
	office.dtimPeriod = 3;
	office.basicRateMap = rates({0, 1, 2, 3});
	office.optionalRateMap = rates({6, 7});
	office.flags = SS_FLAG_QUORL_POWER;
	office.quorlPower = 17;
	office.wmmSupported = 1;
	office.uapsdSupported = 1;
	setAc(office.acParams[0], 0, 3, 4, 10, 0, false);
	setAc(office.acParams[1], 1, 7, 4, 10, 0, false);
	setAc(office.acParams[2], 2, 2, 3, 4, 94, false);
	setAc(office.acParams[3], 3, 2, 2, 3, 47, true);
	office.warningFlags = 1u << SS_WARN_DTIM_PERIOD | 1u << SS_WARN_BASIC_RATE_MAP;
	// The shift moves both bits past the lowest group into the second one.
	office.acWarningFlags = (SS_AC_WARN_AIFSN | SS_AC_WARN_TXOP) << SS_AC_WARN_GROUP_BITS;
	f.addNeighbor(AP_OFFICE, AP_OFFICE, 8, -48, -44);
	f.addNeighbor(AP_OFFICE, AP_LOBBY, 3, -68, -66);

	SS_BssRecord &hostile = f.record(AP_HOSTILE);
	setPlain(hostile, AP_HOSTILE, HOSTILE_AP_NAME, 6);
	hostile.flags = SS_FLAG_COUNTRY;
	memcpy(hostile.countryString, "<b>", 4);
	hostile.acWarningFlags = 0xffff; // no warning bit: nothing of it turns red
	f.addNeighbor(AP_HOSTILE, AP_HOSTILE, 10, -55, -50);

	SS_BssRecord &longName = f.record(AP_LONG_NAME);
	setPlain(longName, AP_LONG_NAME, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 6);
	longName.flags = SS_FLAG_COUNTRY | SS_FLAG_CF_PARAMS;
	// Four bytes leave out the literal's terminator, while the same count for the three-character
	// country of the hostile record includes it.
	memcpy(longName.countryString, "ABCD", 4);
	// Printable bytes after both fields show any read past them.
	longName.proxyArpFlags = 'X';
	longName.proxyArp = 'Y';
	longName.channelPower[0] = 'E';
	longName.warningFlags =
	        1u << SS_WARN_COUNTRY_STRING | 1u << SS_WARN_CFIE | 1u << SS_WARN_FREQUENCY_HOPPING;
	f.addNeighbor(AP_LONG_NAME, AP_LONG_NAME, 4, -77, -70);

	setPlain(f.record(AP_NO_OWN), AP_NO_OWN, "NoOwnEntry", 11);
	f.addNeighbor(AP_NO_OWN, AP_LOBBY, 2, -85, -80);

	setPlain(f.record(AP_ZERO_SEEN), AP_ZERO_SEEN, "ZeroSeen", 11);
	// The entry counts as used despite its zero count, because apIndex alone marks an unused one.
	f.addNeighbor(AP_ZERO_SEEN, AP_ZERO_SEEN, 0, -60, -58);
	f.addNeighbor(AP_ZERO_SEEN, AP_NO_OWN, 3, -82, -79);

	SS_BssRecord &ciphers = f.record(AP_CIPHERS);
	setPlain(ciphers, AP_CIPHERS, "Ciphers", 36);
	// This replaces the security value from setPlain rather than adding bits to it.
	ciphers.security = 9 | 1u << SS_SEC_UCAST_FIRST | 1u << SS_SEC_UCAST2_FIRST |
	                   1u << SS_SEC_AKM_FIRST | 1u << 30;
	f.addNeighbor(AP_CIPHERS, AP_CIPHERS, 9, -62, -57);

	setPlain(f.record(AP_EIGHTH), AP_EIGHTH, "Eighth", 44);
	f.addNeighbor(AP_EIGHTH, AP_EIGHTH, 10, -66, -61);
	// The last letter is spelled as its two UTF-8 bytes, so the name is 5 bytes long for 4
	// characters.
	setPlain(f.record(AP_NINTH), AP_NINTH, "Caf\xc3\xa9", 48);
	f.addNeighbor(AP_NINTH, AP_NINTH, 6, -71, -64);
	f.addNeighbor(AP_NINTH, AP_EIGHTH, 1, -90, -88);
	return f;
}

// n must not exceed the table's records array, since record() does not check its index.
SurveyFixture makeFullSurvey(unsigned n)
{
	SurveyFixture f(n);
	f.table()->sweepTotal = 50;
	f.setSsid("Full Survey");
	for (unsigned i = 0; i < n; i++) {
		char name[SS_AP_NAME_LEN];
		snprintf(name, sizeof(name), "AP-%03u", i);
		// Channels cycle through 1, 6 and 11 as i % 3 goes through 0, 1 and 2.
		setPlain(f.record(i), i, name, static_cast<uint8_t>(1 + 5 * (i % 3)));
		f.record(i).wmmSupported = 1;
		// Every fourth record, starting with record 0, carries the warning.
		f.record(i).warningFlags = i % 4 ? 0 : 1u << SS_WARN_BEACON_INTERVAL;
		// k = 0 is the record itself and the rest follow it, wrapping at n: with n = 3, record 2
		// lists 2, 0, 1. The k < n bound keeps small tables from listing an access point twice.
		for (unsigned k = 0; k < SS_NEIGHBOR_COUNT && k < n; k++)
			f.addNeighbor(i, (i + k) % n, 50 - k, static_cast<int8_t>(-50 - k),
			              static_cast<int8_t>(-40 - k));
	}
	return f;
}
