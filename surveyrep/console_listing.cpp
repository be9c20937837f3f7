// Console listing of one access point record.
#include "surveyrep/console_listing.h"

#include "platform/survey_names.h"
#include "surveyrep/text_escape.h"

namespace
{

// Prints one access point record as labelled text lines, turning its bit maps and packed fields
// into names and numbers through the tables of survey_names. printApRecord sets the order of the
// blocks and hands rates, warnings, WMM, channel powers and security to the other printers. These
// need only their arguments and the stream, as nothing is kept from one call to the next.
const char *trueFalse(bool value)
{
	return value ? "TRUE" : "FALSE";
}

// The warning listed at a position: the bits in ascending order, but for the rate map warning
// (bit 4) listed before the basic rate one (bit 3). The listing has always had them so, and
// scripts that read it match its lines in this order.
constexpr unsigned listedWarningBit(unsigned position)
{
	// Positions 3 and 4 trade places and the others map to themselves, so each warning is still
	// listed exactly once.
	if (position == SS_WARN_BASIC_RATE_MAP)
		return SS_WARN_RATE_BIT_MAP;
	if (position == SS_WARN_RATE_BIT_MAP)
		return SS_WARN_BASIC_RATE_MAP;
	return position;
}

constexpr unsigned CHANNEL_PAIRS_PER_LINE = 3;

} // namespace

void printRates(FILE *out, uint16_t rateMap)
{
	// The bound keeps the index inside rateValues; higher bits of the map are ignored. With bits 0
	// and 2 set, entries 0 and 2 are printed. An empty map prints just the newline, which ends the
	// label that printApRecord has begun.
	for (unsigned bit = 0; bit < SS_RATE_COUNT; bit++)
		if (bitSet(rateMap, bit))
			fprintf(out, "%d ", rateValues[bit]);
	fprintf(out, "\n");
}

void printWarnings(FILE *out, uint32_t warningFlags)
{
	for (unsigned position = 0; position < SS_WARNING_COUNT; position++) {
		const unsigned bit = listedWarningBit(position);
		// The name is looked up by bit, not by position, so the changed order cannot pair a
		// warning with the wrong name.
		if (bitSet(warningFlags, bit))
			fprintf(out, "Warning %s\n", warningNames[bit]);
	}
}

void printAcParams(FILE *out, const AcParamRecord &ac)
{
	const unsigned aci = accessCategory(ac);
	fprintf(out, "AC:%s(%d)\n", accessCategoryNames[aci], aci);
	fprintf(out, "Admission Control: %s\n", trueFalse(bitSet(ac.aciAifsn, SS_AC_ACM_BIT)));
	// One byte holds both window exponents, ECWMin in the low bits and ECWMax above it. They are
	// printed as stored: in 802.11 the window is 2^ECW - 1, so 4 stands for 15.
	fprintf(out, "AIFSN:%d  ECWMin:%d  ECWMax:%d  TXOpLimit:%d\n",
	        ac.aciAifsn & SS_AC_AIFSN_MASK, ac.ecw & SS_AC_ECWMIN_MASK,
	        ac.ecw >> SS_AC_ECWMAX_SHIFT, ac.txopLimit);
}

void printWmm(FILE *out, const SS_BssRecord *record)
{
	fprintf(out, "WMM Supported:%s\n", trueFalse(record->wmmSupported != 0));
	// Without WMM the U-APSD line and the access categories are left out, so the number of lines
	// differs between records.
	if (record->wmmSupported == 0)
		return;
	fprintf(out, "U-APSD Supported:%s\n", trueFalse(record->uapsdSupported != 0));
	for (const AcParamRecord &ac : record->acParams)
		printAcParams(out, ac);
}

void printChannelPower(FILE *out, const uint8_t *channelPower, unsigned count)
{
	fprintf(out, "Channels and Power\n");
	// Counts the pairs written, not the channels passed, so that skipped channels leave no gaps:
	// channels 1, 3, 6 and 11 give one line of three and one of one.
	unsigned printed = 0;
	for (unsigned k = 0; k < count; k++) {
		// The whole byte is tested before the mask is applied, so one with bits only outside the
		// mask is still listed, with power 0.
		if (channelPower[k] == 0)
			continue;
		fprintf(out, "\t%d:%d", k + 1, channelPower[k] & SS_CHANNEL_POWER_MASK);
		if (++printed % CHANNEL_PAIRS_PER_LINE == 0)
			fprintf(out, "\n");
	}
	// Ends a partly filled line; after 0, 3 or 6 pairs there is none, and a newline here would add
	// a blank line.
	if (printed % CHANNEL_PAIRS_PER_LINE != 0)
		fprintf(out, "\n");
}

void printSecurity(FILE *out, const SS_BssRecord *record)
{
	const uint32_t s = record->security;
	const unsigned multicast = s & SS_SEC_MCAST_MASK;
	// The field has four bits but only eight ciphers have names.
	if (multicast < SS_CIPHER_COUNT)
		fprintf(out, "Multicast Cipher:%s\n", cipherNames[multicast]);
	else
		fprintf(out, "Multicast Cipher:Unknown(%u)\n", multicast);
	// Unlike the multicast cipher, which is a number, these are one bit per cipher, so a record
	// can print several lines or none. Subtracting the first bit gives the index into the names.
	for (unsigned bit = SS_SEC_UCAST_FIRST; bit <= SS_SEC_UCAST_LAST; bit++)
		if (bitSet(s, bit))
			fprintf(out, "Unicast Cipher:%s\n", cipherNames[bit - SS_SEC_UCAST_FIRST]);
	// A second range of bits shares the same name table; only the WEP_ prefix tells its lines
	// apart.
	for (unsigned bit = SS_SEC_UCAST2_FIRST; bit <= SS_SEC_UCAST2_LAST; bit++)
		if (bitSet(s, bit))
			fprintf(out, "Unicast Cipher:WEP_%s\n",
			        cipherNames[bit - SS_SEC_UCAST2_FIRST]);
	for (unsigned bit = SS_SEC_AKM_FIRST; bit <= SS_SEC_AKM_LAST; bit++)
		if (bitSet(s, bit))
			fprintf(out, "AKM:%s\n", akmNames[bit - SS_SEC_AKM_FIRST]);
}

void printApRecord(FILE *out, const SS_BssRecord *record)
{
	const uint8_t *mac = record->bssid;
	const uint32_t flags = record->flags;
	// The EscapedField temporary lives until this statement ends, so its text must not be kept in
	// a pointer for later use.
	fprintf(out, "%s  %2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x  channel:%d\n",
	        EscapedField<SS_AP_NAME_LEN>(record->apName).text, mac[0], mac[1], mac[2], mac[3],
	        mac[4], mac[5], record->channel);
	fprintf(out, "RSSI current:%d  highest:%d  lowest:%d\n", record->rssiCurrent,
	        record->rssiHighest, record->rssiLowest);
	if (flags & SS_FLAG_QBSS_LOAD) {
		fprintf(out, "Channel Utilization: %d\n", record->channelUtilization);
		fprintf(out, "station count: %d\n", record->stationCount);
		fprintf(out, "available Admission Capacity: %d\n", record->admissionCapacity);
	}
	// The field is stored inverted: 0 means that this is a reference AP and prints TRUE.
	fprintf(out, "Reference AP:%s Warning Flags %x\n", trueFalse(record->notReference == 0),
	        record->warningFlags);
	printWarnings(out, record->warningFlags);
	fprintf(out, "CFIE Present: %s\n", trueFalse(flags & SS_FLAG_CF_PARAMS));
	fprintf(out, "IBSS Present: %s\n", trueFalse(flags & SS_FLAG_IBSS));
	fprintf(out, "Freq Hopping: %s\n", trueFalse(flags & SS_FLAG_FREQ_HOPPING));
	fprintf(out, "Beacon Interval:%d  DTIM Period:%d\n", record->beaconInterval,
	        record->dtimPeriod);
	// Shown whatever the country flag says.
	fprintf(out, "Country %s\n", EscapedField<SS_COUNTRY_LEN>(record->countryString).text);
	fprintf(out, "Proxy Arp support:%s\n",
	        trueFalse(record->proxyArpFlags & SS_PROXY_ARP_FLAG));
	fprintf(out, "Basic Rates ");
	printRates(out, record->basicRateMap);
	fprintf(out, "Optional Rates ");
	printRates(out, record->optionalRateMap);
	printWmm(out, record);
	printChannelPower(out, record->channelPower, SS_CHANNEL_POWER_COUNT);
	printSecurity(out, record);
	// The count is shown as the handset's listing has always shown it, as a signed number.
	fprintf(out, "bssLostCount=%d\n", static_cast<int>(record->bssLostCount));
	fprintf(out, "\n");
}
