// Pieces of the HTML survey report, shared by the writers of its document, style sheet,
// neighbour table and detail sections.
#ifndef SURVEYREP_REPORT_PARTS_H
#define SURVEYREP_REPORT_PARTS_H

#include "platform/survey_records.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Indexes of reportClassNames: the class attributes that the report writes.
enum ReportClass : unsigned {
	CLASS_B_TABLE,
	CLASS_ROW_DATA,
	CLASS_ROW_HEADING,
	CLASS_COLUMN_DATA,
	CLASS_COLUMN_HEADING,
	CLASS_EMBEDDED_TABLE,
	CLASS_SWEEP_COUNT,
	CLASS_REPORT_HEADING,
	CLASS_AP_NAME,
	CLASS_MAC_ADDR,
	CLASS_CHANNEL,
	CLASS_COUNTRY,
	CLASS_BEACON_INTERVAL,
	CLASS_DTIM_PERIOD,
	CLASS_RSSI,
	CLASS_BSS_LOST_COUNT,
	CLASS_PROXY_ARP,
	CLASS_QUORL_VER_NUM,
	CLASS_CU,
	CLASS_STATION_COUNT,
	CLASS_AAC,
	CLASS_WARNING_FLAGS,
	CLASS_WMM_SUPPORTED,
	CLASS_UAPSD_SUPPORTED,
	CLASS_DATA_RATES,
	CLASS_MULTICAST_CIPHER,
	CLASS_UNICAST_CIPHER,
	CLASS_AKM,
	CLASS_SECURITY,
	CLASS_CHAN_POW,
	CLASS_QUORL_POWER,
	CLASS_DOT11H_POWER,
	CLASS_COUNT,
};

extern const char *const reportClassNames[CLASS_COUNT];

inline const char *className(ReportClass c)
{
	return reportClassNames[c];
}

// The number of a cell's id: the location of the field it shows, inside the table that the
// platform library returned, times 32 plus the bit that tells parts of one field apart, modulo
// 2^32. Only the low 32 bits of the address count; the table spans far less than 2^27 bytes, so
// fields and bits still get numbers of their own.
inline uint32_t cellId(const void *location, unsigned bit)
{
	return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(location)) * 32u + bit;
}

// The records the report shows: recordCount, but never more than the table holds.
inline unsigned reportRecordCount(const SS_SurveyTable *table)
{
	return table->recordCount < SS_MAX_RECORDS ? table->recordCount : SS_MAX_RECORDS;
}

// What findNeighbor(record, j) gives for each column j of the table's records, in column order:
// the first entry of each index below count.
struct NeighborColumns {
	NeighborColumns(const SS_BssRecord *record, unsigned count)
	{
		for (const NeighborEntry &e : record->neighbors) {
			if (e.apIndex >= count)
				continue;
			size_t k = columns;
			while (k > 0 && of[k - 1]->apIndex > e.apIndex)
				k--;
			if (k > 0 && of[k - 1]->apIndex == e.apIndex)
				continue;
			for (size_t m = columns; m > k; m--)
				of[m] = of[m - 1];
			of[k] = &e;
			columns++;
		}
	}

	const NeighborEntry *of[SS_NEIGHBOR_COUNT];
	size_t columns = 0;
};

// Names and the country text come from radio frames: they are written escaped, within their field.
void writeApName(FILE *file, const SS_BssRecord *record);
void writeCountry(FILE *file, const SS_BssRecord *record);

void writeStyleSheet(FILE *file, const SS_SurveyTable *table);
void writeNeighborTable(FILE *file, const SS_SurveyTable *table);
void writeApDetails(FILE *file, const SS_BssRecord *record);

#endif
