// Survey record layouts as the handset's ABI lays them out, and the neighbour lookup.
#include "surveyrep/survey_records.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// The static_asserts hold at compile time; this proves the layout on the running ABI (qemu for the
// ARM builds).
TEST(SurveyRecords, LayoutOnThisAbi)
{
	EXPECT_EQ(436u, sizeof(SS_BssRecord));
	EXPECT_EQ(112148u, sizeof(SS_SurveyTable));
	EXPECT_EQ(4u, alignof(SS_BssRecord));
	EXPECT_EQ(532u + 436u * 255u, offsetof(SS_SurveyTable, records[255]));
	EXPECT_EQ(336u, offsetof(SS_BssRecord, apName));
	EXPECT_EQ(4u + 8u * 9u, offsetof(SS_BssRecord, neighbors[9]));
}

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
