// Allocation failure on the adapter road: every allocation there takes the nothrow forms, which
// this test binary replaces so that one chosen allocation fails.
#include "tests/support/failing_allocator.h"
#include "tests/wlan_adapter/fake_driver.h"
#include "wlan_adapter/adapter_registry.h"
#include "wlan_adapter/os_abstraction.h"
#include "wlan_adapter/results.h"

#include <gtest/gtest.h>

namespace
{

constexpr int NEVER = -1;
// Nothrow allocations still to succeed before one fails; NEVER while none is to fail.
int allowedAllocations = NEVER;

} // namespace

// One nothrow allocation fails, the one allowedAllocations counts down to; then none.
bool allocationFails(bool nothrow)
{
	if (!nothrow || allowedAllocations == NEVER)
		return false;
	if (allowedAllocations == 0) {
		allowedAllocations = NEVER;
		return true;
	}
	allowedAllocations--;
	return false;
}

namespace
{

TEST(OutOfMemory, OalObjectIsNullAndUncounted)
{
	allowedAllocations = 0;
	EXPECT_EQ(TI_OAL::GetInstance(), nullptr);
	EXPECT_EQ(TI_OAL::UserCount(), 0);
	ASSERT_NE(TI_OAL::GetInstance(), nullptr) << "the next call makes the object";
	EXPECT_EQ(TI_OAL::UserCount(), 1);
	TI_OAL::ReleaseInstance();
}

TEST(OutOfMemory, HandleCheckWithoutTheOalObjectRefuses)
{
	int byte;
	allowedAllocations = 0;
	EXPECT_EQ(Adapter_CheckHandle(&byte), 0);
	allowedAllocations = 0;
	uint32_t state = 7;
	EXPECT_EQ(Adapter_GetAssociationState(&byte, &state), RESULT_FAILED);
	EXPECT_EQ(state, 7u) << "nothing called";
	EXPECT_EQ(TI_OAL::UserCount(), 0);
}

// The allocations of a first open, in the order the registry and the adapter make them.
const struct {
	const char *failing;
	bool opened;
	int stateResult; // of the association state query on the opened adapter
} openCases[] = {
        {"registry node", false, RESULT_OK},
        {"name copy", false, RESULT_OK},
        {"adapter object", false, RESULT_OK},
        {"OAL object", false, RESULT_OK},
        {"auxiliary word", true, RESULT_OK},
        {"driver channel", false, RESULT_OK},
        {"adapter's interface name", false, RESULT_OK},
};

TEST(OutOfMemory, OpenGivesNullOrAnAdapterThatAnswers)
{
	FakeDriver driver;
	driver.answer = [](unsigned long, DriverRequest &r) {
		uint32_t associated = 4;
		memcpy(r.data, &associated, sizeof associated);
		return 0;
	};
	int allowed = 0;
	for (const auto &c : openCases) {
		SCOPED_TRACE(c.failing);
		allowedAllocations = allowed++;
		void *handle = Adapter_Open("tiwlan0");
		EXPECT_EQ(allowedAllocations, NEVER) << "the failure was reached";
		allowedAllocations = NEVER;
		if (!c.opened) {
			EXPECT_EQ(handle, nullptr);
			EXPECT_EQ(TI_OAL::UserCount(), 0) << "nothing left in the registry";
			handle = Adapter_Open("tiwlan0");
			ASSERT_NE(handle, nullptr);
			EXPECT_EQ(TI_OAL::UserCount(), 1)
			        << "a new adapter, not one left from the failure";
		} else {
			ASSERT_NE(handle, nullptr);
		}
		uint32_t state = 0;
		EXPECT_EQ(Adapter_GetAssociationState(handle, &state),
		          c.opened ? c.stateResult : RESULT_OK);
		EXPECT_EQ(Adapter_Close(handle), 0);
		EXPECT_EQ(TI_OAL::UserCount(), 0) << "the close destroyed the adapter";
	}
	allowedAllocations = allowed;
	void *handle = Adapter_Open("tiwlan0");
	EXPECT_NE(allowedAllocations, NEVER) << "an open makes no allocation beyond the table's";
	allowedAllocations = NEVER;
	Adapter_Close(handle);
}

// An open that fails after the driver channel was made must not close the control socket that
// the adapters already open share.
TEST(OutOfMemory, FailedOpenLeavesOtherAdaptersAnswering)
{
	FakeDriver driver;
	driver.answer = [](unsigned long, DriverRequest &) { return 0; };
	void *working = Adapter_Open("tiwlan1");
	ASSERT_NE(working, nullptr);
	// Node, name copy, adapter, auxiliary word and channel (the OAL object is there already);
	// then the adapter's own copy of the name fails.
	allowedAllocations = 5;
	EXPECT_EQ(Adapter_Open("tiwlan0"), nullptr);
	EXPECT_EQ(allowedAllocations, NEVER) << "the failure was reached";
	allowedAllocations = NEVER;
	uint32_t state = 0;
	EXPECT_EQ(Adapter_GetAssociationState(working, &state), RESULT_OK);
	Adapter_Close(working);
}

} // namespace
