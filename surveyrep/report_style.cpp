// The report's style sheet, with the generated lists of cells to highlight.
#include "surveyrep/report_parts.h"

namespace
{

// Prints the report's CSS: a fixed block of rules, then three lists of cell ids, each closed by a
// fixed rule that colours those cells. An id comes from cellId, which works on the address of the
// field or neighbour entry shown, so this code and the table writers must be given the same table
// in memory, not a copy. The lists walk the records up to reportRecordCount and send each id
// through listCell.
constexpr char FIXED_RULES[] =
        "\n.bTable, .embeddedTable, .ChanPow, .columnHeading, .columnData,  .rowHeading, .rowData, "
        ".warning {border: solid black 1px; padding: 5px; border-collapse: collapse; "
        "font-family:Arial, Helvetica, sans-serif;font-size:12px}\n"
        ".embeddedTable {padding: 0px}\n"
        ".ChanPow {padding: 2px}\n"
        "th.ChanPow, th.rowHeading {text-align: right}\n"
        "td.rowData {text-align: left}\n"
        "td.ChanPow, th.columnHeading, td.columnData {text-align: center}\n"
        "span.vert {display:block; text-align: center}\n"
        ".rowHeading, .columnHeading, th.ChanPow {background-color:#99CCCC}\n"
        ".reportHeading {font-family:Arial, Helvetica, sans-serif;font-size:18px}\n"
        "a:link, a:visited  {text-decoration: none; background-color: transparent; color: black}\n"
        "a:hover, a:active {text-decoration: none; background-color: transparent; color: purple}\n";

// The spectrum management and privacy entries name bytes that no cell shows.
constexpr unsigned SPECTRUM_BIT = 0;
constexpr unsigned PRIVACY_BIT = 1;

// A cell of one bit of the flags word is named by the bit's number.
constexpr unsigned bitNumber(uint32_t mask)
{
	// The mask must not be zero, for which __builtin_ctz is undefined; a mask of 0x20 gives 5.
	return static_cast<unsigned>(__builtin_ctz(mask));
}

constexpr unsigned AC_WARNING_GROUP_MASK = (1u << SS_AC_WARN_GROUP_BITS) - 1;

constexpr uint32_t RATE_WARNINGS =
        1u << SS_WARN_BASIC_RATE_MAP | 1u << SS_WARN_RATE_BIT_MAP | 1u << SS_WARN_LOW_RATE;

// "#I", the cell's number and ", ": a few thousand entries in a full survey's style sheet.
void listCell(FILE *file, const void *location, unsigned bit)
{
	// The template has room for the ten digits of the largest uint32_t. Digits are stored
	// backwards from the comma, so a shorter number starts further right and the ending is already
	// there: 305 comes out as "#I305, ".
	char text[] = "#I4294967295, ";
	char *const end = text + sizeof text - 3;
	char *digits = end;
	for (uint32_t v = cellId(location, bit);; v /= 10) {
		*--digits = static_cast<char>('0' + v % 10);
		if (v < 10)
			break;
	}
	*--digits = 'I';
	*--digits = '#';
	fwrite(digits, 1, static_cast<size_t>(end + 2 - digits), file);
}

bool warned(const SS_BssRecord &record, SsWarningBit bit)
{
	return bitSet(record.warningFlags, bit);
}

// map must point at the record's own field, since its address makes the ids. With a map of 0101
// and a reference of 0110, differences is 0011: bits 0 and 1 are listed, the second although this
// record lacks that rate.
void listRateCells(FILE *file, const uint16_t *map, uint16_t differences)
{
	for (unsigned b = 0; b < SS_RATE_COUNT; b++) {
		const bool lowRate = ((*map >> b) & 1u) && isLowRate(b);
		if (lowRate || ((differences >> b) & 1u))
			listCell(file, map, b);
	}
}

void listAcCells(FILE *file, const AcParamRecord *ac, unsigned mask)
{
	if (mask & SS_AC_WARN_AIFSN)
		listCell(file, &ac->aciAifsn, 0);
	if (mask & SS_AC_WARN_ECWMIN)
		listCell(file, &ac->ecw, 0);
	// Both window limits sit in ecw, so the bit number keeps their ids apart.
	if (mask & SS_AC_WARN_ECWMAX)
		listCell(file, &ac->ecw, SS_AC_ECWMAX_SHIFT);
	if (mask & SS_AC_WARN_TXOP)
		listCell(file, &ac->txopLimit, 0);
}

void listWarningCells(FILE *file, const SS_SurveyTable *table)
{
	const SS_BssRecord &reference = table->records[0];
	const unsigned count = reportRecordCount(table);
	for (unsigned i = 0; i < count; i++) {
		const SS_BssRecord &r = table->records[i];
		if (r.warningFlags == 0)
			continue;
		const uint8_t *unread = r.unused110;
		if (warned(r, SS_WARN_BEACON_INTERVAL))
			listCell(file, &r.beaconInterval, 0);
		if (warned(r, SS_WARN_DTIM_PERIOD))
			listCell(file, &r.dtimPeriod, 0);
		// The SS_FLAG_ names are masks while the SS_WARN_ names are bit numbers, so only the flags
		// go through bitNumber.
		if (warned(r, SS_WARN_CFIE))
			listCell(file, &r.flags, bitNumber(SS_FLAG_CF_PARAMS));
		if (warned(r, SS_WARN_IBSS))
			listCell(file, &r.flags, bitNumber(SS_FLAG_IBSS));
		if (warned(r, SS_WARN_FREQUENCY_HOPPING))
			listCell(file, &r.flags, bitNumber(SS_FLAG_FREQ_HOPPING));
		if (warned(r, SS_WARN_QBSS))
			listCell(file, &r.flags, bitNumber(SS_FLAG_QBSS_LOAD));
		if (warned(r, SS_WARN_DOT11D_DISABLED))
			listCell(file, &r.flags, bitNumber(SS_FLAG_COUNTRY));
		if (warned(r, SS_WARN_COUNTRY_STRING))
			listCell(file, &r.countryString, 0);
		if (warned(r, SS_WARN_WMM))
			listCell(file, &r.wmmSupported, 0);
		if (warned(r, SS_WARN_UAPSD))
			listCell(file, &r.uapsdSupported, 0);
		if (warned(r, SS_WARN_PROXY_ARP))
			listCell(file, &r.proxyArp, 0);
		if (warned(r, SS_WARN_NO_SPECTRUM_MGMT))
			listCell(file, unread, SPECTRUM_BIT);
		if (warned(r, SS_WARN_PRIVACY))
			listCell(file, unread, PRIVACY_BIT);
		if (r.warningFlags & RATE_WARNINGS) {
			listRateCells(
			        file, &r.basicRateMap,
			        static_cast<uint16_t>(r.basicRateMap ^ reference.basicRateMap));
			listRateCells(file, &r.optionalRateMap,
			              static_cast<uint16_t>(r.optionalRateMap ^
			                                    reference.optionalRateMap));
		}
		// The flags of category k start at bit SS_AC_WARN_GROUP_BITS * k; shift and mask bring
		// them down to the low bits that listAcCells tests.
		for (unsigned k = 0; k < SS_AC_COUNT; k++)
			listAcCells(file, &r.acParams[k],
			            (r.acWarningFlags >> (SS_AC_WARN_GROUP_BITS * k)) &
			                    AC_WARNING_GROUP_MASK);
	}
}

void listIdentityCells(FILE *file, const SS_SurveyTable *table)
{
	const unsigned count = reportRecordCount(table);
	for (unsigned i = 0; i < count; i++) {
		// This is the first entry with the index, the same one that NeighborColumns keeps, so the
		// id belongs to a cell of the neighbour table.
		const NeighborEntry *own = findNeighbor(&table->records[i], static_cast<int>(i));
		if (own)
			listCell(file, own, 0);
	}
}

void listOverlapCells(FILE *file, const SS_SurveyTable *table)
{
	const unsigned count = reportRecordCount(table);
	for (unsigned i = 0; i < count; i++) {
		const SS_BssRecord &row = table->records[i];
		const NeighborColumns neighbors(&row, count);
		for (size_t k = 0; k < neighbors.columns; k++) {
			const NeighborEntry *e = neighbors.of[k];
			// NeighborColumns drops indexes from count up, so this lookup stays within the records
			// shown. The record's own entry is left out, since it would match its own channel.
			if (e->apIndex != i && table->records[e->apIndex].channel == row.channel)
				listCell(file, e, 0);
		}
	}
}

} // namespace

void writeStyleSheet(FILE *file, const SS_SurveyTable *table)
{
	fputs(FIXED_RULES, file);
	// Each list ends in a comma and needs the selector of the next fputs right behind it; with no
	// cells listed, that rule is still valid by itself.
	listWarningCells(file, table);
	fputs("td.warning {color:red}\n", file);
	listIdentityCells(file, table);
	fputs("#IdentityStyle {background-color:yellow}\n", file);
	listOverlapCells(file, table);
	fputs("#ChannelOverlap {background-color:pink}\n", file);
}
