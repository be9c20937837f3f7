// Tests of the OS abstraction: the counted singleton, its operations and the do-nothing lock.
#include "wlan_adapter/os_abstraction.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace
{

TEST(OAL, CountsItsUsersAndDeletesWithTheLast)
{
	ASSERT_EQ(TI_OAL::UserCount(), 0) << "no other user in this test";
	TI_OAL *first = TI_OAL::GetInstance();
	TI_OAL *second = TI_OAL::GetInstance();
	EXPECT_EQ(first, second);
	EXPECT_EQ(TI_OAL::UserCount(), 2);
	TI_OAL::ReleaseInstance();
	EXPECT_EQ(TI_OAL::UserCount(), 1);
	// Still alive: a deleted object would trip the sanitizer here.
	EXPECT_EQ(first->CheckMemoryRange(nullptr, 0), 0);
	TI_OAL::ReleaseInstance();
	EXPECT_EQ(TI_OAL::UserCount(), 0);

	TI_OAL *fresh = TI_OAL::GetInstance();
	EXPECT_NE(fresh, nullptr);
	EXPECT_EQ(TI_OAL::UserCount(), 1);
	TI_OAL::ReleaseInstance();
}

TEST(OAL, AcceptsEveryMemoryRange)
{
	TI_OAL *oal = TI_OAL::GetInstance();
	int word = 0;
	EXPECT_EQ(oal->CheckMemoryRange(nullptr, 0), 0);
	EXPECT_EQ(oal->CheckMemoryRange(nullptr, 0xFFFFFFFF), 0);
	EXPECT_EQ(oal->CheckMemoryRange(&word, sizeof word), 0);
	TI_OAL::ReleaseInstance();
}

TEST(OAL, PrintsTextUnchangedToStandardError)
{
	TI_OAL *oal = TI_OAL::GetInstance();
	testing::internal::CaptureStderr();
	oal->PrintText("no line end added: %d \\n");
	oal->PrintText(nullptr);
	oal->PrintText("");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "no line end added: %d \\n");
	TI_OAL::ReleaseInstance();
}

void *markStarted(void *flag)
{
	static_cast<std::atomic<bool> *>(flag)->store(true);
	return nullptr;
}

TEST(OAL, StartsThreadsAndNamesTheCurrentOne)
{
	TI_OAL *oal = TI_OAL::GetInstance();
	EXPECT_TRUE(pthread_equal(oal->CurrentThreadId(), pthread_self()));
	std::atomic<bool> started{false};
	EXPECT_EQ(oal->StartThread(markStarted, &started), 0);
	while (!started.load())
		sched_yield();
	TI_OAL::ReleaseInstance();
}

// The lock excludes nothing: a second Enter, on this thread or another, returns at once while the
// lock is held, and a Leave without an Enter is harmless.
TEST(OSLock, ExcludesNothing)
{
	adapterRegistryLock.Enter();
	adapterRegistryLock.Enter();
	std::future<void> other = std::async(std::launch::async, [] {
		adapterRegistryLock.Enter();
		adapterRegistryLock.Leave();
	});
	EXPECT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready)
	        << "another thread blocked on the held lock";
	adapterRegistryLock.Leave();
	adapterRegistryLock.Leave();
	adapterRegistryLock.Leave();
}

} // namespace
