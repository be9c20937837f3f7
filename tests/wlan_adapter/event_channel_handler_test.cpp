// Tests of the event handler's dispatch rule and of the sender check, fed records directly.
#include "wlan_adapter/event_channel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Must not be zero, since zero is refused at registration. WORD + 1 serves as a word that nobody
// has registered.
constexpr uint32_t WORD = 0x5A5A0001;

// Keeps the pointer rather than a copy, so a test can check that the handler passed the record in
// place. It is only good while that record lives.
struct Dispatch {
	const unsigned char *record;
	size_t length;
};

// The context given at registration is the vector to append to, which lets each test collect its
// own calls.
void remember(const unsigned char *record, size_t length, void *context)
{
	static_cast<std::vector<Dispatch> *>(context)->push_back({record, length});
}

// Writes the word only if the record has room for a whole head. Shorter records keep the 0x33
// fill, so their word argument has no effect.
std::vector<unsigned char> recordOf(size_t length, uint32_t word)
{
	std::vector<unsigned char> record(length, 0x33);
	if (length >= sizeof(EventRecordHead))
		memcpy(record.data() + offsetof(EventRecordHead, callbackWord), &word, sizeof word);
	return record;
}

TEST(EventHandler, DispatchesBySizeAndWord)
{
	std::vector<Dispatch> calls;
	ASSERT_EQ(ipc_RegisterEventCallback(WORD, remember, &calls), 0);
	// A record shorter than the 24-byte head is reported with its size in hex, so 23 prints as 17.
	// Longer ones are handed on with the length capped at 4096, as 5000 shows. An unknown word is
	// dropped without a message.
	const struct {
		size_t length;
		uint32_t word;
		size_t handedOn; // 0: not dispatched
		const char *stderrText;
	} cases[] = {
	        {1, WORD, 0, "\n---_ipc_EventHandler: ERROR event size - 1\n "},
	        {23, WORD, 0, "\n---_ipc_EventHandler: ERROR event size - 17\n "},
	        {24, WORD, 24, ""},
	        {100, WORD, 100, ""},
	        {4096, WORD, 4096, ""},
	        {5000, WORD, 4096, ""},
	        {24, WORD + 1, 0, ""},
	        {24, 0, 0, ""},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message()
		             << c.length << " bytes, word " << std::hex << c.word);
		calls.clear();
		std::vector<unsigned char> record = recordOf(c.length, c.word);
		testing::internal::CaptureStderr();
		testing::internal::CaptureStdout();
		_ipc_EventHandler(record.data(), record.size());
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText);
		if (c.handedOn == 0) {
			EXPECT_TRUE(calls.empty());
		} else {
			ASSERT_EQ(calls.size(), 1u);
			// Compares addresses, which a handler that passed a copy would fail.
			EXPECT_EQ(calls[0].record, record.data()) << "the whole record, in place";
			EXPECT_EQ(calls[0].length, c.handedOn);
		}
	}
	// Also frees the word for the next test, whose first registration of it must succeed when both
	// run in one process.
	ipc_UnregisterEventCallback(WORD);
	calls.clear();
	std::vector<unsigned char> record = recordOf(24, WORD);
	_ipc_EventHandler(record.data(), record.size());
	EXPECT_TRUE(calls.empty()) << "unregistered";
}

TEST(EventHandler, RegistersEachWordOnce)
{
	std::vector<Dispatch> calls;
	EXPECT_EQ(ipc_RegisterEventCallback(WORD, remember, &calls), 0);
	// A second registration is refused even with the same callback and context. Zero and a null
	// callback are refused too, so a single unregister at the end is enough.
	EXPECT_EQ(ipc_RegisterEventCallback(WORD, remember, &calls), -1);
	EXPECT_EQ(ipc_RegisterEventCallback(0, remember, &calls), -1);
	EXPECT_EQ(ipc_RegisterEventCallback(WORD + 1, nullptr, &calls), -1);
	ipc_UnregisterEventCallback(WORD);
}

TEST(EventChannel, TakesDatagramsFromTheKernelOnly)
{
	// The kernel sends from netlink port 0 and processes from other ports. Each refused row breaks
	// one condition alone: port, family or address length.
	const struct {
		const char *what;
		uint16_t family;
		uint32_t port;
		socklen_t length;
		bool accepted;
	} cases[] = {
	        {"the kernel", AF_NETLINK, 0, sizeof(sockaddr_nl), true},
	        {"a process", AF_NETLINK, 4242, sizeof(sockaddr_nl), false},
	        {"another family", AF_UNIX, 0, sizeof(sockaddr_nl), false},
	        {"a short address", AF_NETLINK, 0, 4, false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		sockaddr_nl sender;
		memset(&sender, 0, sizeof sender);
		sender.nl_family = c.family;
		sender.nl_pid = c.port;
		EXPECT_EQ(ipc_FromKernel(sender, c.length), c.accepted);
	}
}

} // namespace
