// The neighbour lookup over a record's neighbour entries.
#include "platform/survey_records.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

TEST(SurveyRecords, FindNeighbor)
{
	SS_BssRecord record;
	memset(&record, 0xff, sizeof(record));
	record.neighbors[2].apIndex = 7;
	record.neighbors[5].apIndex = 7;
	record.neighbors[9].apIndex = 3;

	EXPECT_EQ(&record.neighbors[2], findNeighbor(&record, 7));
	EXPECT_EQ(&record.neighbors[9], findNeighbor(&record, 3));
	EXPECT_EQ(nullptr, findNeighbor(&record, 4));
	// The index is taken to 16 bits.
	EXPECT_EQ(&record.neighbors[2], findNeighbor(&record, 0x10007));
}

} // namespace
