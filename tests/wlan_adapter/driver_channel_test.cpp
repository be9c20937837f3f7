// Tests of the driver command channel: request packing, the copy back and the shared socket.
#include "tests/wlan_adapter/fake_driver.h"
#include "wlan_adapter/driver_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t COMMAND = 0x223864;
// Differs from the zero fill and from the bytes the fake drivers write (0xC0 to 0xC7, or ASCII
// text), so an overrun by them can't pass as an intact canary.
constexpr unsigned char CANARY = 0xA5;

// A buffer with canary bytes after its usable part.
struct Guarded {
	// Allocates eight bytes more than asked for and fills only the first size bytes. Guarded(5)
	// has bytes 0 to 4 usable and canaries in 5 to 12.
	explicit Guarded(size_t size, unsigned char fill = 0)
	    : usable(size), bytes(size + 8, CANARY)
	{
		memset(bytes.data(), fill, size);
	}
	unsigned char *data() { return bytes.data(); }
	bool canariesIntact() const
	{
		for (size_t i = usable; i < bytes.size(); i++)
			if (bytes[i] != CANARY)
				return false;
		return true;
	}
	size_t usable;
	std::vector<unsigned char> bytes;
};

// Opens a channel before each test because requests need the shared control socket, even those
// sent by name through IPC_DeviceIoControl. The fake driver is a member, so its ioctl hook is in
// place before SetUp runs and stays until after TearDown.
class DriverChannelTest : public ::testing::Test
{
protected:
	void SetUp() override { ASSERT_NE(DriverChannel_Open(&channel, "tiwlan0"), nullptr); }
	void TearDown() override { DriverChannel_Close(&channel); }

	DriverChannel channel{nullptr};
	FakeDriver driver;
};

// What the request's data field must hold: nothing, the input bytes themselves, or an address.
// otherAddress stands for a buffer that is neither of the caller's two.
enum class Data { zero, inPlaceInput, inputAddress, outputAddress, otherAddress };

struct PackCase {
	const char *what;
	int sizeIn;  // -1: no input buffer
	int sizeOut; // -1: no output buffer
	unsigned long number;
	uint32_t direction;
	// Expected length word, which is not always a caller's size: input 3 with output 5 gives 8,
	// while 100 with 20 gives 100.
	uint32_t length;
	Data data;
};

TEST_F(DriverChannelTest, PacksEveryDirectionAtTheDriversOffsets)
{
	// The rows step over the in-place limit of four bytes. A SET of 4 carries its bytes in the
	// data field and a SET of 5 carries an address; a GET of 4 sends a zeroed field and a GET of 5
	// the output address. With both buffers present an address is sent even for small sizes.
	const PackCase cases[] = {
	        {"GET of the association state", -1, 4, DRIVER_REQUEST_GET, 1, 4, Data::zero},
	        {"GET of 2 bytes", -1, 2, DRIVER_REQUEST_GET, 1, 2, Data::zero},
	        {"GET of 5 bytes", -1, 5, DRIVER_REQUEST_GET, 1, 5, Data::outputAddress},
	        {"SET of the roaming trigger", 168, -1, DRIVER_REQUEST_SET, 2, 168,
	         Data::inputAddress},
	        {"SET of 2 bytes", 2, -1, DRIVER_REQUEST_SET, 2, 2, Data::inPlaceInput},
	        {"SET of 4 bytes", 4, -1, DRIVER_REQUEST_SET, 2, 4, Data::inPlaceInput},
	        {"SET of 5 bytes", 5, -1, DRIVER_REQUEST_SET, 2, 5, Data::inputAddress},
	        {"SET_GET 3 and 5", 3, 5, DRIVER_REQUEST_SET, 3, 8, Data::otherAddress},
	        {"SET_GET 100 and 20", 100, 20, DRIVER_REQUEST_SET, 3, 100, Data::otherAddress},
	        {"neither", -1, -1, DRIVER_REQUEST_SET, 0, 0, Data::zero},
	};
	for (const PackCase &c : cases) {
		SCOPED_TRACE(c.what);
		driver.seen.clear();
		// An absent buffer still gets one byte here, but the call below passes null and size 0 for
		// it, as the -1 asks.
		std::vector<unsigned char> in(c.sizeIn > 0 ? c.sizeIn : 1);
		for (size_t i = 0; i < in.size(); i++)
			in[i] = static_cast<unsigned char>(0x11 * (i + 1));
		std::vector<unsigned char> out(c.sizeOut > 0 ? c.sizeOut : 1);
		// Passes null for the returned count, so each row also shows that the count is optional.
		ASSERT_EQ(IPC_DeviceIoControl(
		                  "tiwlan0", COMMAND, c.sizeIn < 0 ? nullptr : in.data(),
		                  c.sizeIn < 0 ? 0 : c.sizeIn, c.sizeOut < 0 ? nullptr : out.data(),
		                  c.sizeOut < 0 ? 0 : c.sizeOut, nullptr),
		          0);
		ASSERT_EQ(driver.seen.size(), 1u);
		const SeenRequest &r = driver.seen[0];
		EXPECT_EQ(r.number, c.number);
		// Both strings are built with an explicit length of 16, so the zero padding after the name
		// is compared too.
		EXPECT_EQ(std::string(reinterpret_cast<const char *>(r.bytes.data()), 16),
		          std::string("tiwlan0\0\0\0\0\0\0\0\0\0", 16));
		EXPECT_EQ(r.word(16), COMMAND);
		EXPECT_EQ(r.word(20), c.direction);
		EXPECT_EQ(r.word(24), c.length);
		// Bytes between the header and the data field (the 64-bit host's padding) keep the
		// fill.
		for (size_t i = 28; i < DATA_OFFSET; i++)
			EXPECT_EQ(r.bytes[i], REQUEST_FILL) << "byte " << i;
		const unsigned char *data = r.bytes.data() + DATA_OFFSET;
		// The field is as wide as a pointer: 32 - 28 = 4 bytes on a 32-bit build, 40 - 32 = 8 on a
		// 64-bit one.
		const size_t width = REQUEST_SIZE - DATA_OFFSET;
		switch (c.data) {
		case Data::zero:
			// A short GET clears the full width, not just the bytes asked for.
			for (size_t i = 0; i < width; i++)
				EXPECT_EQ(data[i], 0) << "data byte " << i;
			break;
		case Data::inPlaceInput:
			// Unlike a GET, a short SET leaves the rest of the field alone: with 2 bytes,
			// positions 0 and 1 hold input and later ones still hold the fill.
			for (size_t i = 0; i < width; i++)
				EXPECT_EQ(data[i], i < c.length ? in[i] : REQUEST_FILL)
				        << "data byte " << i;
			break;
		case Data::inputAddress:
			EXPECT_EQ(r.address(), reinterpret_cast<uintptr_t>(in.data()));
			break;
		case Data::outputAddress:
			EXPECT_EQ(r.address(), reinterpret_cast<uintptr_t>(out.data()));
			break;
		case Data::otherAddress:
			// The channel must use a buffer of its own here, since input and answer share one
			// address and the driver's answer would otherwise overwrite the caller's input.
			EXPECT_NE(r.address(), reinterpret_cast<uintptr_t>(in.data()));
			EXPECT_NE(r.address(), reinterpret_cast<uintptr_t>(out.data()));
			break;
		}
	}
}

TEST_F(DriverChannelTest, CopiesNamesAsStrncpyOverSixteenBytes)
{
	// Short names are padded with zeros, and longer ones are cut at sixteen bytes. A name of
	// sixteen or more fills the field with no terminator, so readers of the field can't count on
	// one.
	const struct {
		const char *name;
		std::string field;
	} cases[] = {
	        {"tiwlan0", std::string("tiwlan0\0\0\0\0\0\0\0\0\0", 16)},
	        {"abcdefghijklmnop", "abcdefghijklmnop"},
	        {"abcdefghijklmnopqrst", "abcdefghijklmnop"},
	        {"", std::string(16, '\0')},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		driver.seen.clear();
		ASSERT_EQ(IPC_DeviceIoControl(c.name, COMMAND, nullptr, 0, nullptr, 0, nullptr), 0);
		ASSERT_EQ(driver.seen.size(), 1u);
		EXPECT_EQ(std::string(reinterpret_cast<const char *>(driver.seen[0].bytes.data()),
		                      16),
		          c.field);
	}
}

TEST_F(DriverChannelTest, CopiesAnswersBackWithinSizeOut)
{
	// The copy is limited to the smaller of answered and sizeOut: an answer of 4 into 2 bytes
	// copies 2, and one of 2 into 4 bytes copies 2 and leaves the rest. The count handed back is
	// the driver's own figure, even when it exceeds what was copied.
	const struct {
		const char *what;
		int sizeIn;
		uint32_t sizeOut;
		uint32_t answered; // count the driver puts into length
		uint32_t copied;
	} cases[] = {
	        {"GET in place", -1, 4, 4, 4},
	        {"GET in place, short answer", -1, 4, 2, 2},
	        {"GET in place, answer longer than sizeOut", -1, 2, 4, 2},
	        {"SET_GET, answer within sizeOut", 3, 5, 5, 5},
	        {"SET_GET, answer longer than sizeOut", 3, 5, 8, 5},
	        {"SET_GET, answer longer than the buffer", 10, 6, 60000, 6},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		driver.answer = [&](unsigned long, DriverRequest &r) {
			unsigned char *target = r.data;
			// The same rule a driver has to follow: a length above the in-place size means the
			// data field holds an address to write through.
			if (r.length > IN_PLACE_DATA_SIZE) {
				uintptr_t a;
				memcpy(&a, r.data, sizeof a);
				target = reinterpret_cast<unsigned char *>(a);
			}
			// Writes at most eight bytes through an address. For input 3 and output 5 the request
			// length is 8, so bytes 0xC0 to 0xC7 are written and the last three must not reach the
			// caller.
			uint32_t n = r.length > IN_PLACE_DATA_SIZE ? std::min<uint32_t>(r.length, 8)
			                                           : IN_PLACE_DATA_SIZE;
			for (uint32_t i = 0; i < n; i++)
				target[i] = static_cast<unsigned char>(0xC0 + i);
			// Must follow the writes, because until here length is the request's size and decides
			// where the answer goes.
			r.length = c.answered;
			return 0;
		};
		unsigned char in[16] = {};
		Guarded out(c.sizeOut);
		// A marker that no row answers with, so the channel has to store the count itself.
		uint32_t returned = 0xDEAD;
		ASSERT_EQ(IPC_DeviceIoControl("tiwlan0", COMMAND, c.sizeIn < 0 ? nullptr : in,
		                              c.sizeIn < 0 ? 0 : c.sizeIn, out.data(), c.sizeOut,
		                              &returned),
		          0);
		EXPECT_EQ(returned, c.answered);
		// Bytes past the copied part must still hold the zero that Guarded put there.
		for (uint32_t i = 0; i < c.sizeOut; i++)
			EXPECT_EQ(out.bytes[i], i < c.copied ? 0xC0 + i : 0) << "byte " << i;
		EXPECT_TRUE(out.canariesIntact());
	}
}

TEST_F(DriverChannelTest, LongGetAnswerStaysWhereTheDriverWroteIt)
{
	// The data field holds the buffer's address here, which must not be copied over the answer.
	driver.answer = [](unsigned long, DriverRequest &r) {
		uintptr_t a;
		memcpy(&a, r.data, sizeof a);
		memcpy(reinterpret_cast<void *>(a), "answered", 8);
		// Two would fit in place, but the request asked for eight. Choosing the copy by the
		// answered length would put two address bytes over the "an" of the answer.
		r.length = 2;
		return 0;
	};
	Guarded out(8);
	uint32_t returned = 0;
	ASSERT_EQ(IPC_DeviceIoControl("tiwlan0", COMMAND, nullptr, 0, out.data(), 8, &returned), 0);
	EXPECT_EQ(std::string(reinterpret_cast<char *>(out.data()), 8), "answered");
	EXPECT_EQ(returned, 2u);
	EXPECT_TRUE(out.canariesIntact());
}

TEST_F(DriverChannelTest, SetReturnsItsSizeAndSetGetCarriesTheInput)
{
	unsigned char trigger[168] = {5};
	uint32_t returned = 0;
	// No answer handler is set, so the fake leaves length as sent and the returned count is the
	// 168 bytes of the request.
	ASSERT_EQ(IPC_DeviceIoControl("tiwlan0", 0x22400C, trigger, sizeof trigger, nullptr, 0,
	                              &returned),
	          0);
	EXPECT_EQ(returned, 168u);

	std::vector<unsigned char> seenInput;
	driver.answer = [&](unsigned long, DriverRequest &r) {
		uintptr_t a;
		memcpy(&a, r.data, sizeof a);
		const unsigned char *p = reinterpret_cast<const unsigned char *>(a);
		// Copies the input during the call, while the address in the request is sure to be valid.
		// Only three bytes are input, although the request's length is 8.
		seenInput.assign(p, p + 3);
		return 0;
	};
	const unsigned char in[3] = {1, 2, 3};
	unsigned char out[5] = {};
	ASSERT_EQ(IPC_DeviceIoControl("tiwlan0", COMMAND, in, 3, out, 5, nullptr), 0);
	EXPECT_EQ(seenInput, std::vector<unsigned char>(in, in + 3));
}

TEST_F(DriverChannelTest, RefusesSetGetOfSixtyFiveThousandFiveHundredThirtyFiveBytes)
{
	// The limit applies to the larger size, not to the sum: 1 and 65534 add up to 65535 and still
	// pass. Either side alone can break it, as 65535 out and 70000 in show.
	const struct {
		uint32_t sizeIn, sizeOut;
		int result;
		const char *message;
	} cases[] = {
	        {1, 65534, 0, ""},
	        {65534, 1, 0, ""},
	        {1, 65535, -12,
	         "Max. size for SET_GET ioctl - 65535 bytes (sizeIn=1, sizeOut=65535)\n"},
	        {70000, 2, -12,
	         "Max. size for SET_GET ioctl - 65535 bytes (sizeIn=70000, sizeOut=2)\n"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.sizeIn << " " << c.sizeOut);
		driver.seen.clear();
		std::vector<unsigned char> in(c.sizeIn), out(c.sizeOut);
		testing::internal::CaptureStderr();
		int result = IPC_DeviceIoControl("tiwlan0", COMMAND, in.data(), c.sizeIn,
		                                 out.data(), c.sizeOut, nullptr);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
		EXPECT_EQ(result, c.result);
		// A refused request must not reach the driver at all, so nothing is recorded for it.
		EXPECT_EQ(driver.seen.size(), c.result == 0 ? 1u : 0u);
		if (c.result == 0) {
			EXPECT_EQ(driver.seen[0].word(24), 65534u);
		}
	}
}

TEST_F(DriverChannelTest, FailedIoctlLeavesTheCallersWordsAlone)
{
	driver.answer = [](unsigned long, DriverRequest &r) {
		// Dirties the data field before failing, so copying back in spite of the error would turn
		// state into 0x44444444.
		memset(r.data, 0x44, IN_PLACE_DATA_SIZE);
		return EIO;
	};
	uint32_t state = 0x1234, returned = 0x5678;
	// Cleared first so that the EIO checked below must come from this call.
	errno = 0;
	EXPECT_EQ(IPC_DeviceIoControl("tiwlan0", COMMAND, nullptr, 0, &state, 4, &returned), -1);
	EXPECT_EQ(errno, EIO);
	EXPECT_EQ(state, 0x1234u);
	EXPECT_EQ(returned, 0x5678u);
}

TEST_F(DriverChannelTest, ClosingAnyChannelCutsOffEveryOther)
{
	DriverChannel other{nullptr};
	ASSERT_NE(DriverChannel_Open(&other, "tiwlan1"), nullptr);
	// The control socket is shared by all channels, so closing this one closes it for the
	// fixture's channel as well and resets controlSocket to 0.
	DriverChannel_Close(&other);
	EXPECT_EQ(other.name, nullptr);
	EXPECT_EQ(controlSocket, 0);

	uint32_t state = 0;
	testing::internal::CaptureStderr();
	// This channel was never closed itself, so it gets past the closed-channel check that answers
	// -2 and fails on the missing socket with -22.
	EXPECT_EQ(DriverChannel_Send(&channel, COMMAND, nullptr, 0, &state, 4, nullptr), -22);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "**Socket error**\n");
	EXPECT_TRUE(driver.seen.empty());
}

TEST_F(DriverChannelTest, ClosedChannelAnswersMinusTwo)
{
	// A null name is what marks a channel as closed. The fixture's socket is open during this
	// test, so the -2 comes from the channel and not from the socket.
	DriverChannel closed{nullptr};
	uint32_t state = 7;
	EXPECT_EQ(DriverChannel_Send(&closed, COMMAND, nullptr, 0, &state, 4, nullptr), -2);
	EXPECT_EQ(state, 7u);
	EXPECT_TRUE(driver.seen.empty());
}

TEST_F(DriverChannelTest, OpenReplacesAndClosesTheSharedSocket)
{
	// Kept so that the test can ask about the old descriptor after the shared variable has moved
	// on.
	int first = controlSocket;
	DriverChannel empty{nullptr};
	// An empty name still makes a socket, but leaves its channel closed.
	EXPECT_EQ(DriverChannel_Open(&empty, ""), nullptr);
	// The system hands out the lowest free descriptor, so a new number fits a socket made while
	// the old one was still open.
	EXPECT_NE(controlSocket, first);
	EXPECT_GT(controlSocket, 0);
	// Asking for the flags of a closed descriptor fails with EBADF, which shows that the old
	// socket wasn't leaked.
	EXPECT_EQ(fcntl(first, F_GETFD), -1);
	EXPECT_EQ(errno, EBADF);
}

} // namespace
