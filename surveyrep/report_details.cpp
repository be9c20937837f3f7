// The report's detail section of one access point: values, rates, ciphers, WMM parameters,
// channels and power, and warnings.
#include "platform/survey_names.h"
#include "surveyrep/html_format.h"
#include "surveyrep/report_parts.h"

#include <cstring>

namespace
{

// Writes the section of one access point as HTML tables: a main table of values, a WMM parameter
// table if WMM is supported, a table of channels and power, and a table of warnings. Control
// starts in writeApDetails, which sets the order and hands the stream and the record, or fields of
// it, to the helpers. Output goes out in document order, so a row or table that one call opens has
// to be closed before its sibling starts. Cell ids come from the addresses of the record's fields
// plus a number, which is why helpers get pointers into the record and not copies of its values.
constexpr char YES[] = "Yes";
constexpr char NO[] = "No";
constexpr char UNKNOWN_COUNTRY[] = "Unknown";
// Shared by the four outer tables, so that they line up below one another.
constexpr unsigned TABLE_WIDTH = 580;
// Second-set unicast ciphers are named from the cipher table starting at its index 1.
constexpr unsigned UCAST2_NAME_BASE = SS_SEC_UCAST2_FIRST - 1;

// Tests for nonzero, so a flag still at its bit position reads as Yes without being shifted down
// to 1.
const char *yesOrNo(uint32_t value)
{
	return value ? YES : NO;
}

// "<tr class=row><th class=rowHeading>heading</th><td class=rowData id=...>", the value and the
// row's end: a row of one value is one call, of format VALUE_ROW(heading, the value's
// directives), each row a format of its own.
#define VALUE_ROW_OPEN(heading) "<tr %C><th %C>" heading "</th><td %C %I>"
#define VALUE_ROW_CLOSE "</td></tr>"
// Joined from adjacent literals, so heading and value must be string literals themselves, and a
// "%" in either starts a directive. VALUE_ROW("MAC:", "%m") becomes "<tr %C><th %C>MAC:</th><td %C
// %I>%m</td></tr>": four directives for the row, then the value's own.
#define VALUE_ROW(heading, value) VALUE_ROW_OPEN(heading) value VALUE_ROW_CLOSE

// Supplies the row's first four directives (row class, heading class, data class, cell id) and
// passes the values on for the rest, so their number, order and types must match the directives in
// the value part. With a VALUE_ROW_OPEN format there are no values, and the row stays open until
// closeValueRow.
template <typename... Values>
void valueRow(FILE *file, ReportClass row, const void *field, const char *format, Values... values)
{
	html_fprintf(file, format, className(row), className(CLASS_ROW_HEADING),
	             className(CLASS_ROW_DATA), cellId(field, 0), values...);
}

// A row whose value has writers of its own, which come between the row's opening,
// valueRow(file, row, field, VALUE_ROW_OPEN(heading)), and this.
void closeValueRow(FILE *file)
{
	html_fprintf(file, VALUE_ROW_CLOSE);
}

// Selects the record's value that fills the directive in a warning's text. It must agree with both
// texts of a row: a number for "%d", the country for "%s", nothing for a text without directives.
enum WarningArgument { NO_ARGUMENT, BEACON_INTERVAL, DTIM_PERIOD, COUNTRY_TEXT };

struct WarningRow {
	SsWarningBit bit;
	// Bits that must all be set in the record's flags as well; 0 sets no condition, since masking
	// with 0 gives 0.
	uint32_t requiredFlags;
	WarningArgument argument;
	// For an access point that is not the reference, and for the reference too where the next
	// field is null.
	const char *other;
	const char *reference;
};

// Table order is the order of the warnings on the page. The texts serve as formats, so a literal
// "%" would be read as a directive. Both texts of a COUNTRY_TEXT row must contain "%s", because
// the split there relies on finding it.
constexpr WarningRow WARNING_ROWS[] = {
        {SS_WARN_BEACON_INTERVAL, 0, BEACON_INTERVAL,
         "The beacon interval %d does not match the reference AP's beacon interval.",
         "The beacon interval of %d is not recommended, the recommended value is 100."},
        {SS_WARN_DTIM_PERIOD, 0, DTIM_PERIOD,
         "The DTIM period %d does not match the reference AP's DTIM period.",
         "The DTIM period of %d is not recommended, the recommended value is 2."},
        {SS_WARN_BASIC_RATE_MAP, 0, NO_ARGUMENT,
         "The basic rates are different from the reference AP. ", nullptr},
        {SS_WARN_RATE_BIT_MAP, 0, NO_ARGUMENT,
         "The data rates are different from the reference AP.", nullptr},
        {SS_WARN_FREQUENCY_HOPPING, SS_FLAG_FREQ_HOPPING, NO_ARGUMENT,
         "Frequency hopping is not supported.", nullptr},
        {SS_WARN_CFIE, SS_FLAG_CF_PARAMS, NO_ARGUMENT, "Contention Free Period is unsupported.",
         nullptr},
        {SS_WARN_IBSS, SS_FLAG_IBSS, NO_ARGUMENT, "ad-hoc networks are not supported.", nullptr},
        {SS_WARN_COUNTRY_STRING, 0, COUNTRY_TEXT,
         "The advertised country code %s is different from the reference AP.",
         "The country code %s is not supported."},
        {SS_WARN_WMM, 0, NO_ARGUMENT, "WMM is inconsistent with reference AP.",
         "WMM is not enabled or supported by AP."},
        {SS_WARN_UAPSD, 0, NO_ARGUMENT, "U-APSD is inconsistent with reference AP.",
         "U-APSD is not enabled or supported by AP."},
        {SS_WARN_PROXY_ARP, 0, NO_ARGUMENT, "Proxy ARP is inconsistent with reference AP.",
         "Proxy ARP is not enabled or supported by AP."},
        {SS_WARN_DOT11D_DISABLED, 0, NO_ARGUMENT, "802.11d is inconsistent with the reference AP.",
         "802.11d is not enabled."},
        {SS_WARN_NO_SPECTRUM_MGMT, 0, NO_ARGUMENT,
         "Spectrum management is inconsistent with reference AP.",
         "Spectrum management is not enabled/supported by AP."},
        {SS_WARN_CHANNEL_UNSUPPORTED, 0, NO_ARGUMENT,
         "The advertised channels are inconsistent with the reference AP.",
         "AP is operating in an unsupported channel for country."},
        {SS_WARN_QBSS, 0, NO_ARGUMENT,
         "AP advertisement of QBSS is inconsistent with reference AP.",
         "AP does not advertise QBSS IE."},
        {SS_WARN_PRIVACY, 0, NO_ARGUMENT,
         "The privacy setting is inconsistent with the reference AP.",
         "The AP is not encrypting traffic."},
        {SS_WARN_LOW_RATE, 0, NO_ARGUMENT, "The data rates are different from the reference AP.",
         "Data rates less then 11mb/s are not recommended."},
};

constexpr char COUNTRY_MARK[] = "%s";

// Expects the text already chosen for this record, and writes no markup around it: the caller has
// opened the cell and closes it afterwards.
void writeWarningMessage(FILE *file, const WarningRow &row, const char *message,
                         const SS_BssRecord *record)
{
	switch (row.argument) {
	case BEACON_INTERVAL:
		html_fprintf(file, message, record->beaconInterval);
		break;
	case DTIM_PERIOD:
		html_fprintf(file, message, record->dtimPeriod);
		break;
	case COUNTRY_TEXT: {
		// The country text is escaped, so it goes out between the two halves of the
		// message.
		const char *mark = strstr(message, COUNTRY_MARK);
		// For "The country code %s is not supported." this writes "The country code ", then comes
		// the country, then the rest from two characters past the mark, " is not supported.".
		for (const char *p = message; p < mark; p++)
			html_putc(*p, file);
		writeCountry(file, record);
		html_fprintf(file, mark + strlen(COUNTRY_MARK));
		break;
	}
	case NO_ARGUMENT:
		html_fprintf(file, message);
		break;
	}
}

// Takes the map by address because the ids of its cells are built from that address and the bit
// number. Bits are tested from 0 upwards, and a bit's number is also its index in rateValues: a
// map of 0x0005 gives two cells, rateValues[0] and rateValues[2]. A map of 0 leaves the inner
// table empty, but the row is still written.
void writeRateRow(FILE *file, const uint16_t *map, const char *label)
{
	html_fprintf(file, "<tr><th %C>%s</th> <td %C><table %C>", className(CLASS_ROW_HEADING),
	             label, className(CLASS_EMBEDDED_TABLE), className(CLASS_DATA_RATES));
	for (unsigned b = 0; b < SS_RATE_COUNT; b++)
		if (bitSet(*map, b))
			html_fprintf(file, "<td %C %I>%u</td>", className(CLASS_DATA_RATES),
			             cellId(map, b), rateValues[b]);
	html_fprintf(file, "</table></td></tr>\n");
}

// Splits one security word into three rows. The multicast cipher is a number in the lowest bits,
// so it gives a single cell; unicast ciphers and AKMs are bit sets, with one cell per set bit. All
// ids use the address of the same word, so the bit number is what tells the cells apart.
void writeSecurityRows(FILE *file, const SS_BssRecord *record)
{
	const uint32_t s = record->security;
	const void *field = &record->security;
	const unsigned multicast = s & SS_SEC_MCAST_MASK;

	html_fprintf(file, "<tr %C><th %C>Multicast Cipher:</th>",
	             className(CLASS_MULTICAST_CIPHER), className(CLASS_ROW_HEADING));
	// The bound is checked before the name table is indexed: a value of 9 is written as
	// "Unknown(9)" and never reaches cipherNames.
	if (multicast < SS_CIPHER_COUNT)
		html_fprintf(file, "<td %C %I>%s</td></tr>", className(CLASS_ROW_DATA),
		             cellId(field, 0), cipherNames[multicast]);
	else // the field has four bits but only eight ciphers have names
		html_fprintf(file, "<td %C %I>Unknown(%u)</td></tr>", className(CLASS_ROW_DATA),
		             cellId(field, 0), multicast);

	html_fprintf(file, "<tr %C><th %C>Unicast Ciphers:</th><td %C><table %C>",
	             className(CLASS_UNICAST_CIPHER), className(CLASS_ROW_HEADING),
	             className(CLASS_EMBEDDED_TABLE), className(CLASS_SECURITY));
	for (unsigned b = SS_SEC_UCAST_FIRST; b <= SS_SEC_UCAST_LAST; b++)
		if (bitSet(s, b))
			html_fprintf(file, "<td %C %I>%s</td>", className(CLASS_SECURITY),
			             cellId(field, b), cipherNames[b - SS_SEC_UCAST_FIRST]);
	// Both unicast sets take their names from the same table, so the "WPA2_" prefix is what
	// distinguishes a cipher here from its namesake in the first set.
	for (unsigned b = SS_SEC_UCAST2_FIRST; b <= SS_SEC_UCAST2_LAST; b++)
		if (bitSet(s, b))
			html_fprintf(file, "<td %C %I>WPA2_%s</td>", className(CLASS_SECURITY),
			             cellId(field, b), cipherNames[b - UCAST2_NAME_BASE]);
	html_fprintf(file, "</table></td></tr>");

	html_fprintf(file, "<tr %C><th %C>AKM:</th><td %C><table %C>", className(CLASS_AKM),
	             className(CLASS_ROW_HEADING), className(CLASS_EMBEDDED_TABLE),
	             className(CLASS_SECURITY));
	for (unsigned b = SS_SEC_AKM_FIRST; b <= SS_SEC_AKM_LAST; b++)
		if (bitSet(s, b))
			html_fprintf(file, "<td %C %I>%s</td>", className(CLASS_SECURITY),
			             cellId(field, b), akmNames[b - SS_SEC_AKM_FIRST]);
	html_fprintf(file, "</table></td></tr>\n");
}

// Passes over the array twice, since HTML needs the whole row of channels before the row of
// powers. Both loops must skip the same entries, or powers would stand under the wrong channels.
// The channel written is the index plus one: channelPower[10] is channel 11.
void writeChannelPowerTable(FILE *file, const uint8_t *channelPower, unsigned count)
{
	html_fprintf(file, "<table %C width=\"%u\"><tr %C><th %C>Channels</th>",
	             className(CLASS_CHAN_POW), TABLE_WIDTH, "Channels", className(CLASS_CHAN_POW));
	for (unsigned k = 0; k < count; k++)
		if (channelPower[k])
			html_fprintf(file, "<td %C %I>%d</td>", className(CLASS_CHAN_POW),
			             cellId(&channelPower[k], 0), k + 1);
	html_fprintf(file, "</tr>\n<tr %C><th %C>Power</th>", "Power", className(CLASS_CHAN_POW));
	// Tests the whole byte, as the loop above does, although just the masked bits are written;
	// testing the masked value here would drop a column that the channel row has. Id number 1
	// keeps this cell apart from the channel's, which uses 0 on the same byte.
	for (unsigned k = 0; k < count; k++)
		if (channelPower[k])
			html_fprintf(file, "<td %C %I>%d</td>", className(CLASS_CHAN_POW),
			             cellId(&channelPower[k], 1),
			             channelPower[k] & SS_CHANNEL_POWER_MASK);
	html_fprintf(file, "</tr>\n</table>\n");
}

// The category indexes accessCategoryNames directly, so accessCategory must return a value within
// that table.
void writeAcBlock(FILE *file, const AcParamRecord *ac)
{
	const unsigned aci = accessCategory(*ac);
	html_fprintf(file,
	             "<tr><th %C colspan=\"4\"> %s AC(%d)</th></tr>"
	             "<tr><th %C colspan=\"2\">Admission Control Required:</th>"
	             "<td %C %I colspan=\"2\">%s</td></tr>",
	             className(CLASS_COLUMN_HEADING), accessCategoryNames[aci], aci,
	             className(CLASS_ROW_HEADING), className(CLASS_ROW_DATA),
	             cellId(&ac->aciAifsn, SS_AC_ACM_BIT),
	             yesOrNo(bitSet(ac->aciAifsn, SS_AC_ACM_BIT)));
	// The ecw byte holds two values: the mask takes the lower, the shift the upper. In WMM's
	// layout of four bits each, 0xA4 gives ECWMin 4 and ECWMax 10. They are written as the
	// exponents they are, not as window sizes.
	html_fprintf(
	        file,
	        "<tr><th %C>AIFSN</th><th %C>ECWMin</th>"
	        "<th %C>ECWMax</th><th %C>TXOpLimit</th></tr>"
	        "<tr><td %C %I>%d</td><td %C %I>%d</td><td %C %I>%d</td><td %C %I>%d</td></tr>",
	        className(CLASS_COLUMN_HEADING), className(CLASS_COLUMN_HEADING),
	        className(CLASS_COLUMN_HEADING), className(CLASS_COLUMN_HEADING),
	        className(CLASS_COLUMN_DATA), cellId(&ac->aciAifsn, 0),
	        ac->aciAifsn & SS_AC_AIFSN_MASK, className(CLASS_COLUMN_DATA), cellId(&ac->ecw, 0),
	        ac->ecw & SS_AC_ECWMIN_MASK, className(CLASS_COLUMN_DATA),
	        cellId(&ac->ecw, SS_AC_ECWMAX_SHIFT), ac->ecw >> SS_AC_ECWMAX_SHIFT,
	        className(CLASS_COLUMN_DATA), cellId(&ac->txopLimit, 0), ac->txopLimit);
}

void writeAcTable(FILE *file, const SS_BssRecord *record)
{
	html_fprintf(file, "<table %C width=\"%u\">", className(CLASS_B_TABLE), TABLE_WIDTH);
	// By reference, because the cell ids are built from addresses inside the record; a copy would
	// give the address of a local.
	for (const AcParamRecord &ac : record->acParams)
		writeAcBlock(file, &ac);
	html_fprintf(file, "</table>");
}

// A warning is listed when its bit is set and the flags it requires are all present. With none to
// list, the table is still written, without rows.
void writeWarningTable(FILE *file, const SS_BssRecord *record)
{
	html_fprintf(file, "<table class=\"warning\" width=\"%u\">", TABLE_WIDTH);
	for (const WarningRow &row : WARNING_ROWS) {
		if (!bitSet(record->warningFlags, row.bit))
			continue;
		if ((record->flags & row.requiredFlags) != row.requiredFlags)
			continue;
		const bool isReference = record->notReference == 0;
		// With a beacon interval of 200, the reference gets "The beacon interval of 200 is not
		// recommended", any other access point "The beacon interval 200 does not match".
		const char *message = isReference && row.reference ? row.reference : row.other;
		html_fprintf(file, "<tr><td class=\"warning\">");
		writeWarningMessage(file, row, message, record);
		html_fprintf(file, "</td></tr>\n");
	}
	html_fprintf(file, "</table>\n");
}

} // namespace

// The main table stays open until after the U-APSD row, so whatever is called before that may
// write rows but no table outside a cell. Rows for optional elements depend on the record's flags,
// and are left out where the flag is clear.
void writeApDetails(FILE *file, const SS_BssRecord *record)
{
	const SS_BssRecord *r = record;
	html_fprintf(file, "<table %C id=\"M%#m\" width=\"%u\">", className(CLASS_B_TABLE),
	             r->bssid, TABLE_WIDTH);

	// Opened and closed by separate calls because writeApName writes the value in between; the
	// country row below works likewise.
	valueRow(file, CLASS_AP_NAME, r->apName, VALUE_ROW_OPEN("AP:"));
	writeApName(file, r);
	closeValueRow(file);
	valueRow(file, CLASS_MAC_ADDR, r->bssid, VALUE_ROW("MAC:", "%m"), r->bssid);
	valueRow(file, CLASS_SWEEP_COUNT, &r->observationCount,
	         VALUE_ROW("Observation Count:", "%u"), r->observationCount);
	valueRow(file, CLASS_CHANNEL, &r->channel, VALUE_ROW("Channel - Frequency:", "%u - %uhz"),
	         r->channel, r->frequency);
	valueRow(file, CLASS_COUNTRY, r->countryString, VALUE_ROW_OPEN("Country:"));
	if (r->flags & SS_FLAG_COUNTRY)
		writeCountry(file, r);
	else
		html_fprintf(file, "%s", UNKNOWN_COUNTRY);
	closeValueRow(file);
	valueRow(file, CLASS_BEACON_INTERVAL, &r->beaconInterval,
	         VALUE_ROW("Beacon Interval:", "%u"), r->beaconInterval);
	valueRow(file, CLASS_DTIM_PERIOD, &r->dtimPeriod, VALUE_ROW("DTIM Period:", "%u"),
	         r->dtimPeriod);
	valueRow(file, CLASS_RSSI, &r->rssiLowest, VALUE_ROW("RSSI Range [Lo Hi]:", "[%d %d]"),
	         r->rssiLowest, r->rssiHighest);
	valueRow(file, CLASS_BSS_LOST_COUNT, &r->bssLostCount, VALUE_ROW("BSS Lost Count:", "%u"),
	         r->bssLostCount);
	if (r->flags & SS_FLAG_QBSS_LOAD) {
		valueRow(file, CLASS_CU, &r->channelUtilization,
		         VALUE_ROW("Channel Utilization:", "%u"), r->channelUtilization);
		valueRow(file, CLASS_STATION_COUNT, &r->stationCount,
		         VALUE_ROW("Station Count:", "%u"), r->stationCount);
		valueRow(file, CLASS_AAC, &r->admissionCapacity,
		         VALUE_ROW("Available Admission Capacity:", "%u"), r->admissionCapacity);
	}

	writeRateRow(file, &r->basicRateMap, "Basic Rates:");
	writeRateRow(file, &r->optionalRateMap, "Optional Rates:");
	writeSecurityRows(file, r);

	valueRow(file, CLASS_PROXY_ARP, &r->proxyArp, VALUE_ROW("Proxy ARP supported:", "%s"),
	         yesOrNo(r->proxyArp));
	valueRow(file, CLASS_WMM_SUPPORTED, &r->wmmSupported, VALUE_ROW("WMM Supported:", "%s"),
	         yesOrNo(r->wmmSupported));
	valueRow(file, CLASS_QUORL_VER_NUM, &r->quorlVersion,
	         VALUE_ROW("Quorl Version Number:", "%u"), r->quorlVersion);
	if (r->flags & SS_FLAG_QUORL_POWER)
		valueRow(file, CLASS_QUORL_POWER, &r->quorlPower,
		         VALUE_ROW("Quorl Power Maximum in dBm:", "%u"), r->quorlPower);
	if (r->flags & SS_FLAG_POWER_CONSTRAINT)
		valueRow(file, CLASS_DOT11H_POWER, &r->powerConstraint,
		         VALUE_ROW("802.11 Power Constraint:", "%u"), r->powerConstraint);
	if (r->wmmSupported)
		valueRow(file, CLASS_UAPSD_SUPPORTED, &r->uapsdSupported,
		         VALUE_ROW("U-APSD Supported:", "%s"), yesOrNo(r->uapsdSupported));
	html_fprintf(file, "</table>\n");
	if (r->wmmSupported)
		writeAcTable(file, r);

	writeChannelPowerTable(file, r->channelPower, SS_CHANNEL_POWER_COUNT);
	writeWarningTable(file, r);
	html_fprintf(file, "\n");
}
