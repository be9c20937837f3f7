// Tests of the adapter registry and the handle entries.
#include "tests/wlan_adapter/fake_driver.h"
#include "wlan_adapter/adapter_registry.h"
#include "wlan_adapter/os_abstraction.h"

#include <gtest/gtest.h>

namespace
{

// Every test leaves the registry empty, so that each starts from a process's first state.
class RegistryTest : public ::testing::Test
{
protected:
	void TearDown() override { EXPECT_EQ(TI_OAL::UserCount(), 0) << "an adapter is left over"; }
	// A command that reaches an open channel: the fake driver answers it.
	static bool reachesTheDriver(void *handle)
	{
		uint32_t state = 0;
		return Adapter_GetAssociationState(handle, &state) == 0 && state == 4;
	}

	FakeDriver driver;
	void SetUp() override
	{
		driver.answer = [](unsigned long, DriverRequest &r) {
			uint32_t associated = 4;
			memcpy(r.data, &associated, sizeof associated);
			return 0;
		};
	}
};

TEST_F(RegistryTest, OneNameGivesOneCountedAdapter)
{
	void *first = Adapter_Open("tiwlan0");
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(Adapter_Open("tiwlan0"), first);
	EXPECT_EQ(TI_OAL::UserCount(), 1) << "one adapter object";
	EXPECT_EQ(Adapter_Close(first), 0);
	EXPECT_TRUE(reachesTheDriver(first));
	EXPECT_EQ(Adapter_Close(first), 0);
	EXPECT_EQ(TI_OAL::UserCount(), 0) << "destroyed by the second close";
}

TEST_F(RegistryTest, ComparesNamesExactly)
{
	void *base = Adapter_Open("tiwlan0");
	const char *others[] = {"TIWLAN0", "tiwlan0 ", "tiwlan", "tiwlan00"};
	for (const char *name : others) {
		SCOPED_TRACE(name);
		void *other = Adapter_Open(name);
		EXPECT_NE(other, base);
		EXPECT_EQ(Adapter_Open("tiwlan0"), base);
		Adapter_Close(base);
		Adapter_Close(other);
	}
	Adapter_Close(base);
}

TEST_F(RegistryTest, RemovesHeadAndTailAlike)
{
	for (bool newerFirst : {true, false}) {
		SCOPED_TRACE(newerFirst ? "closing the newer (head) first"
		                        : "closing the older first");
		void *older = Adapter_Open("older");
		void *newer = Adapter_Open("newer");
		ASSERT_NE(older, newer);
		void *closed = newerFirst ? newer : older;
		void *kept = newerFirst ? older : newer;
		const char *keptName = newerFirst ? "older" : "newer";
		Adapter_Close(closed);
		EXPECT_EQ(TI_OAL::UserCount(), 1);
		EXPECT_EQ(Adapter_Open(keptName), kept);
		// A fresh open of the closed name makes a fresh adapter beside the kept one.
		void *again = Adapter_Open(newerFirst ? "newer" : "older");
		EXPECT_EQ(TI_OAL::UserCount(), 2);
		Adapter_Close(again);
		Adapter_Close(kept);
		Adapter_Close(kept);
		EXPECT_EQ(TI_OAL::UserCount(), 0);
	}
}

TEST_F(RegistryTest, NullAndEmptyNames)
{
	EXPECT_EQ(Adapter_Open(nullptr), nullptr);
	EXPECT_EQ(TI_OAL::UserCount(), 0);

	void *empty = Adapter_Open("");
	ASSERT_NE(empty, nullptr);
	EXPECT_EQ(Adapter_Open(""), empty);
	uint32_t state = 9;
	EXPECT_EQ(Adapter_GetAssociationState(empty, &state), -2);
	EXPECT_EQ(state, 0u);
	uint8_t record[168] = {};
	EXPECT_EQ(Adapter_SetRoamingTrigger(empty, record, sizeof record), -2);
	EXPECT_TRUE(driver.seen.empty());
	Adapter_Close(empty);
	Adapter_Close(empty);
}

TEST_F(RegistryTest, NullHandlesAreRefusedWithoutACall)
{
	EXPECT_EQ(Adapter_Close(nullptr), 0);
	uint32_t state = 3;
	EXPECT_EQ(Adapter_GetAssociationState(nullptr, &state), -1);
	EXPECT_EQ(state, 3u);
	uint8_t record[168] = {};
	EXPECT_EQ(Adapter_SetRoamingTrigger(nullptr, record, sizeof record), -1);
	EXPECT_TRUE(driver.seen.empty());
	EXPECT_EQ(ReleaseAdapter(nullptr, false), -1);
	EXPECT_EQ(ReleaseAdapter(nullptr, true), -1);
}

TEST_F(RegistryTest, StandaloneAdaptersStayOutsideTheRegistry)
{
	CTI_WLAN_AdapterAPI *standalone = AcquireAdapter("tiwlan0", true);
	ASSERT_NE(standalone, nullptr);
	EXPECT_TRUE(reachesTheDriver(standalone));

	// With nothing registered, a registered-mode release refuses it and leaves it alone.
	EXPECT_EQ(ReleaseAdapter(standalone, false), -1);
	EXPECT_EQ(TI_OAL::UserCount(), 1);

	void *registered = Adapter_Open("tiwlan0");
	EXPECT_NE(registered, standalone);
	EXPECT_EQ(TI_OAL::UserCount(), 2);
	// With a name registered, the same release takes it for a stray and destroys it.
	EXPECT_EQ(ReleaseAdapter(standalone, false), -1);
	EXPECT_EQ(TI_OAL::UserCount(), 1);
	Adapter_Close(registered);

	CTI_WLAN_AdapterAPI *unnamed = AcquireAdapter(nullptr, true);
	ASSERT_NE(unnamed, nullptr);
	EXPECT_EQ(ReleaseAdapter(unnamed, true), 0);
}

} // namespace
