// Tests of the adapter object: the state mapping and its two commands.
#include "tests/wlan_adapter/fake_driver.h"
#include "wlan_adapter/adapter.h"

#include <gtest/gtest.h>

namespace
{

// Both the plain mapping test and the GET test run over this table. The low byte decides: from 0
// to 10 it picks the reported state, so 0x104 counts as 4 and 0xFFFFFF06 as 6, which gives 5.
// Above 10 the whole word comes back, so 0x1234560B (low byte 11) stays as it is.
const struct {
	uint32_t driverWord;
	uint32_t reported;
} stateCases[] = {
        {0, 0},
        {1, 1},
        {2, 2},
        {3, 3},
        {4, 4},
        {5, 4},
        {6, 5},
        {7, 4},
        {8, 0},
        {9, 4},
        {10, 4},
        {0x104, 4},
        {0xFFFFFF06, 5},
        {11, 11},
        {0x20, 0x20},
        {0xFF, 0xFF},
        {0x1234560B, 0x1234560B},
};

TEST(AssociationState, MapsTheLowByteUpToTenAndKeepsOtherWords)
{
	for (const auto &c : stateCases) {
		SCOPED_TRACE(testing::Message() << std::hex << c.driverWord);
		EXPECT_EQ(MapAssociationState(c.driverWord), c.reported);
	}
}

TEST(Adapter, QueriesTheStateAsAFourByteGet)
{
	FakeDriver driver;
	uint32_t answer = 0;
	// Captures answer by reference, so one handler serves each row after the loop sets a new word.
	driver.answer = [&](unsigned long, DriverRequest &r) {
		memcpy(r.data, &answer, sizeof answer);
		r.length = sizeof answer;
		return 0;
	};
	CTI_WLAN_AdapterAPI adapter("tiwlan0");
	for (const auto &c : stateCases) {
		SCOPED_TRACE(testing::Message() << std::hex << c.driverWord);
		driver.seen.clear();
		answer = c.driverWord;
		// No row reports 0xEEEE, so a query that left the word unwritten would fail the
		// comparison.
		uint32_t state = 0xEEEE;
		EXPECT_EQ(adapter.GetAssociationState(&state), 0);
		EXPECT_EQ(state, c.reported);
		ASSERT_EQ(driver.seen.size(), 1u);
		EXPECT_EQ(driver.seen[0].number, DRIVER_REQUEST_GET);
		EXPECT_EQ(driver.seen[0].word(16), COMMAND_GET_ASSOCIATION_STATE);
		EXPECT_EQ(driver.seen[0].word(20), DIRECTION_GET);
		EXPECT_EQ(driver.seen[0].word(24), 4u);
	}
}

TEST(Adapter, FailedQueryReportsStateZero)
{
	FakeDriver driver;
	// Puts a plausible 4 in the data field before failing. With state also starting at 4, only an
	// explicit reset gives the expected 0.
	driver.answer = [](unsigned long, DriverRequest &r) {
		uint32_t associated = 4;
		memcpy(r.data, &associated, sizeof associated);
		return EIO;
	};
	CTI_WLAN_AdapterAPI adapter("tiwlan0");
	uint32_t state = 4;
	EXPECT_EQ(adapter.GetAssociationState(&state), -1);
	EXPECT_EQ(state, 0u);
}

TEST(Adapter, SendsTheRoamingTriggerAsASetOfItsBuffer)
{
	FakeDriver driver;
	CTI_WLAN_AdapterAPI adapter("tiwlan0");
	// At 168 bytes the record is too long for the data field, which therefore carries the address
	// of this very buffer.
	uint8_t record[168] = {5};
	EXPECT_EQ(adapter.SetRoamingTrigger(record, sizeof record), 0);
	ASSERT_EQ(driver.seen.size(), 1u);
	const SeenRequest &r = driver.seen[0];
	EXPECT_EQ(r.number, DRIVER_REQUEST_SET);
	EXPECT_EQ(r.word(16), COMMAND_SET_ROAMING_TRIGGER);
	EXPECT_EQ(r.word(20), DIRECTION_SET);
	EXPECT_EQ(r.word(24), 168u);
	EXPECT_EQ(r.address(), reinterpret_cast<uintptr_t>(record));
}

TEST(Adapter, WithoutANameHasAClosedChannel)
{
	FakeDriver driver;
	CTI_WLAN_AdapterAPI adapter(nullptr);
	EXPECT_EQ(adapter.InterfaceName(), nullptr);
	uint32_t state = 4;
	// The state word is reset here too, although no request reaches the driver.
	EXPECT_EQ(adapter.GetAssociationState(&state), -2);
	EXPECT_EQ(state, 0u);
	uint8_t record[168] = {};
	EXPECT_EQ(adapter.SetRoamingTrigger(record, sizeof record), -2);
	EXPECT_TRUE(driver.seen.empty());
}

TEST(Adapter, KeepsACopyOfItsName)
{
	char name[] = "tiwlan0";
	CTI_WLAN_AdapterAPI adapter(name);
	// Changing the caller's array would show through if the adapter had kept the pointer.
	name[0] = 'X';
	EXPECT_STREQ(adapter.InterfaceName(), "tiwlan0");
}

TEST(Adapter, ChecksBuffers)
{
	CTI_WLAN_AdapterAPI adapter(nullptr);
	int word = 0;
	EXPECT_TRUE(adapter.CheckBuffer(&word, sizeof word));
	EXPECT_FALSE(adapter.CheckBuffer(nullptr, sizeof word));
	EXPECT_FALSE(adapter.CheckBuffer(&word, 0));
}

} // namespace
