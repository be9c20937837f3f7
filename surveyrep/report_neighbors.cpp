// The report's neighbour table: every access point against every other.
#include "surveyrep/html_format.h"
#include "surveyrep/report_parts.h"

#include <cstdlib>

namespace
{

// Header rows and label cells repeat every so many rows and columns.
constexpr unsigned LABEL_PERIOD = 7;
constexpr uint32_t PERCENT = 100;

// The access points' names as writeApName writes them outside tags, each escaped once: a name
// labels every seventh cell of its row and heads its column every seven rows.
class ApNames
{
public:
	ApNames(const SS_SurveyTable *table, unsigned count)
	{
		const TagState state = tag_state;
		const int depth = tag_depth;
		size_t size = 0;
		FILE *names = open_memstream(&text_, &size);
		for (unsigned i = 0; names && i < count; i++) {
			at_[i] = static_cast<size_t>(ftell(names));
			tag_state = TEXT;
			tag_depth = 0;
			writeApName(names, &table->records[i]);
			fputc('\0', names);
		}
		if (names && (ferror(names) || fclose(names) != 0)) {
			free(text_);
			text_ = nullptr;
		}
		tag_state = state;
		tag_depth = depth;
	}
	~ApNames() { free(text_); }
	ApNames(const ApNames &) = delete;
	ApNames &operator=(const ApNames &) = delete;

	// The name of record i, or null where there was no memory to keep the names.
	const char *of(unsigned i) const { return text_ ? text_ + at_[i] : nullptr; }

private:
	char *text_ = nullptr;
	size_t at_[SS_MAX_RECORDS] = {};
};

// A link to the access point's detail table, labelled with its name.
void writeApLink(FILE *file, ReportClass c, const SS_BssRecord *record, const char *name)
{
	if (name) {
		html_fprintf(file, "<th %C><a href=\"#M%#m\">%s</a></th>", className(c),
		             record->bssid, name);
		return;
	}
	html_fprintf(file, "<th %C><a href=\"#M%#m\">", className(c), record->bssid);
	writeApName(file, record);
	html_fprintf(file, "</a></th>");
}

void writeNeighborCell(FILE *file, const SS_SurveyTable *table, const NeighborEntry *own,
                       const NeighborEntry *e)
{
	if (!e) {
		html_fprintf(file, "<td %C>*</td>", className(CLASS_COLUMN_DATA));
		return;
	}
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

void writeNeighborHeader(FILE *file, const SS_SurveyTable *table, const ApNames &names)
{
	const unsigned count = reportRecordCount(table);
	html_fprintf(file, "<tr>");
	for (unsigned j = 0; j < count; j++) {
		if (j % LABEL_PERIOD == 0)
			html_fprintf(file, "<th %C>Neighbor Table</th>",
			             className(CLASS_COLUMN_HEADING));
		writeApLink(file, CLASS_COLUMN_HEADING, &table->records[j], names.of(j));
	}
	html_fprintf(file, "</tr>");
}

} // namespace

void writeNeighborTable(FILE *file, const SS_SurveyTable *table)
{
	const unsigned count = reportRecordCount(table);
	const ApNames names(table, count);
	const HtmlStreamLock lock(file); // 66,000 calls and more
	html_fprintf(file, "<table %C>", className(CLASS_B_TABLE));
	for (unsigned i = 0; i < count; i++) {
		if (i % LABEL_PERIOD == 0)
			writeNeighborHeader(file, table, names);
		const SS_BssRecord *row = &table->records[i];
		const NeighborRow neighbors(row);
		const NeighborEntry *own = neighbors.of[i];
		html_fprintf(file, "<tr>");
		for (unsigned j = 0; j < count; j++) {
			if (j % LABEL_PERIOD == 0)
				writeApLink(file, CLASS_ROW_HEADING, row, names.of(i));
			writeNeighborCell(file, table, own, neighbors.of[j]);
		}
		html_fprintf(file, "</tr>");
	}
	html_fprintf(file, "</table>");
}
