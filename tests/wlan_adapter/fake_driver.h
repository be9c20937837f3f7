// A driver played in-process behind the command channel's ioctl hook.
#ifndef TESTS_WLAN_ADAPTER_FAKE_DRIVER_H
#define TESTS_WLAN_ADAPTER_FAKE_DRIVER_H

#include "wlan_adapter/driver_channel.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

// Where the handset's driver and the 64-bit host's driver find the data field.
constexpr size_t DATA_OFFSET = sizeof(void *) == 4 ? 28 : 32;
constexpr size_t REQUEST_SIZE = sizeof(void *) == 4 ? 32 : 40;

struct SeenRequest {
	unsigned long number;
	std::vector<unsigned char> bytes; // the whole record, as handed to ioctl

	uint32_t word(size_t offset) const
	{
		uint32_t w;
		memcpy(&w, bytes.data() + offset, sizeof w);
		return w;
	}
	uintptr_t address() const
	{
		uintptr_t a;
		memcpy(&a, bytes.data() + DATA_OFFSET, sizeof a);
		return a;
	}
};

class FakeDriver
{
public:
	// Answers a request in place; a nonzero result fails the ioctl with that errno.
	std::function<int(unsigned long number, DriverRequest &request)> answer;
	std::vector<SeenRequest> seen;

	FakeDriver()
	{
		current = this;
		saved = ipcIoctl;
		ipcIoctl = hook;
	}
	~FakeDriver()
	{
		ipcIoctl = saved;
		current = nullptr;
	}

private:
	static int hook(int, unsigned long number, void *argument)
	{
		const unsigned char *raw = static_cast<const unsigned char *>(argument);
		current->seen.push_back(
		        {number, std::vector<unsigned char>(raw, raw + REQUEST_SIZE)});
		if (!current->answer)
			return 0;
		int error = current->answer(number, *static_cast<DriverRequest *>(argument));
		if (error == 0)
			return 0;
		errno = error;
		return -1;
	}

	static inline FakeDriver *current = nullptr;
	IoctlHook saved;
};

#endif
