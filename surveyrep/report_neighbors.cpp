// The report's neighbour table: every access point against every other.
#include "surveyrep/html_format.h"
#include "surveyrep/report_parts.h"

namespace
{

// Header rows and label cells repeat every so many rows and columns.
constexpr unsigned LABEL_PERIOD = 7;
constexpr uint32_t PERCENT = 100;

// A link to the access point's detail table, labelled with its name.
void writeApLink(FILE *file, ReportClass c, const SS_BssRecord *record)
{
	html_fprintf(file, "<th %C><a href=\"#M%#m\">", className(c), record->bssid);
	writeApName(file, record);
	html_fprintf(file, "</a></th>");
}

void writeNeighborCell(FILE *file, const SS_SurveyTable *table, const NeighborEntry *own,
                       const NeighborEntry *e)
{
	const uint32_t divisor = e == own ? table->sweepTotal : own ? own->seenCount : 0;
	if (divisor == 0) {
		// No base to form a percentage on (no sweeps counted, or no own entry): the
		// figures stand, the percentage is unknown.
		html_fprintf(file, "<td %C %I>?%% %d/%d</td>", className(CLASS_COLUMN_DATA),
		             cellId(e, 0), e->figureA, e->figureB);
		return;
	}
	const uint32_t percent = static_cast<uint32_t>(e->seenCount * PERCENT) / divisor;
	html_fprintf(file, "<td %C %I>%u%% %d/%d</td>", className(CLASS_COLUMN_DATA), cellId(e, 0),
	             percent, e->figureA, e->figureB);
}

void writeNeighborHeader(FILE *file, const SS_SurveyTable *table)
{
	const unsigned count = reportRecordCount(table);
	html_fprintf(file, "<tr>");
	for (unsigned j = 0; j < count; j++) {
		if (j % LABEL_PERIOD == 0)
			html_fprintf(file, "<th %C>Neighbor Table</th>",
			             className(CLASS_COLUMN_HEADING));
		writeApLink(file, CLASS_COLUMN_HEADING, &table->records[j]);
	}
	html_fprintf(file, "</tr>");
}

} // namespace

void writeNeighborTable(FILE *file, const SS_SurveyTable *table)
{
	const unsigned count = reportRecordCount(table);
	html_fprintf(file, "<table %C>", className(CLASS_B_TABLE));
	for (unsigned i = 0; i < count; i++) {
		if (i % LABEL_PERIOD == 0)
			writeNeighborHeader(file, table);
		const SS_BssRecord *row = &table->records[i];
		const NeighborColumns neighbors(row, count);
		const NeighborEntry *own = findNeighbor(row, static_cast<int>(i));
		html_fprintf(file, "<tr>");
		size_t next = 0; // the entry of the next column that has one
		for (unsigned j = 0; j < count; j++) {
			if (j % LABEL_PERIOD == 0)
				writeApLink(file, CLASS_ROW_HEADING, row);
			const NeighborEntry *e =
			        next < neighbors.columns ? neighbors.of[next] : nullptr;
			if (e && e->apIndex == j) {
				writeNeighborCell(file, table, own, e);
				next++;
			} else {
				html_fprintf(file, "<td %C>*</td>", className(CLASS_COLUMN_DATA));
			}
		}
		html_fprintf(file, "</tr>");
	}
	html_fprintf(file, "</table>");
}
