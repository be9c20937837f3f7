// The driver command channel over a datagram socket's device-private ioctl.
#include "wlan_adapter/driver_channel.h"

#include "wlan_adapter/event_channel.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Carries adapter commands to the driver as one private ioctl each, over a datagram socket that
// all channels share. DriverChannel_Open replaces that socket and stores the interface name that
// marks its channel open. DriverChannel_Send refuses a channel without a name and otherwise hands
// over to IPC_DeviceIoControl, which packs the command into a DriverRequest, calls ipcIoctl and
// copies the answer out. Opening or closing one channel thus changes the socket under the others.
int controlSocket = 0;

namespace
{

int systemIoctl(int fd, unsigned long request, void *argument)
{
	return ::ioctl(fd, request, argument);
}

bool holdsDescriptor(int socket)
{
	return socket != 0 && socket != -1;
}

// As strncpy over the field: zero-padded when shorter, without a terminating zero when it fills it.
void copyInterfaceName(char (&field)[INTERFACE_NAME_SIZE], const char *name)
{
	size_t length = strnlen(name, sizeof field);
	memcpy(field, name, length);
	memset(field + length, 0, sizeof field - length);
}

} // namespace

IoctlHook ipcIoctl = systemIoctl;

int OpenControlSocket()
{
	static const int families[] = {AF_INET, AF_IPX, AF_AX25, AF_APPLETALK};
	for (int family : families) {
		int fd = socket(family, SOCK_DGRAM, 0);
		if (fd >= 0)
			return fd;
	}
	return -1;
}

void DriverChannel_Init(DriverChannel *channel)
{
	channel->name = nullptr;
	ipc_InitInterface();
}

const char *DriverChannel_Open(DriverChannel *channel, const char *name)
{
	int fresh = OpenControlSocket();
	// The close below may overwrite errno, so the error of the socket attempt is kept and put back
	// for perror and the caller.
	const int socketError = errno;
	// The socket that the fresh one replaces would otherwise stay open, unused, until exit.
	if (holdsDescriptor(controlSocket))
		close(controlSocket);
	controlSocket = fresh;
	errno = socketError;
	if (controlSocket == -1) {
		perror("socket");
		channel->name = nullptr;
		return nullptr;
	}
	// Only the pointer is stored, so the name must outlive the open channel. An empty name leaves
	// the channel closed although the socket is open.
	channel->name = (name != nullptr && name[0] != '\0') ? name : nullptr;
	return channel->name;
}

void DriverChannel_Close(DriverChannel *channel)
{
	if (holdsDescriptor(controlSocket)) {
		close(controlSocket);
		controlSocket = 0;
	}
	channel->name = nullptr;
}

void DriverChannel_Release(DriverChannel *)
{
	ipc_DeinitInterface();
}

int DriverChannel_Send(DriverChannel *channel, uint32_t command, const void *in, uint32_t sizeIn,
                       void *out, uint32_t sizeOut, uint32_t *bytesReturned)
{
	if (channel == nullptr || channel->name == nullptr)
		return RESULT_CHANNEL_CLOSED;
	return IPC_DeviceIoControl(channel->name, command, in, sizeIn, out, sizeOut, bytesReturned);
}

int IPC_DeviceIoControl(const char *name, uint32_t command, const void *in, uint32_t sizeIn,
                        void *out, uint32_t sizeOut, uint32_t *bytesReturned)
{
	uint32_t direction = 0;
	if (in != nullptr)
		direction |= DIRECTION_SET;
	if (out != nullptr)
		direction |= DIRECTION_GET;

	if (controlSocket == 0) {
		fprintf(stderr, "**Socket error**\n");
		return RESULT_NO_SOCKET;
	}

	unsigned char *setget_buf = nullptr;
	const void *data;
	uint32_t length;
	unsigned long request;
	if (direction == DIRECTION_SET_GET) {
		// One buffer carries the input out and the answer back, so it takes the larger size: 20 in
		// and 100 out give 100, while 2 in and 6 out give the minimum of 8. That minimum exceeds
		// IN_PLACE_DATA_SIZE, so a SET_GET always travels by address.
		length = std::max({sizeIn, sizeOut, SET_GET_MINIMUM});
		if (length >= SET_GET_LIMIT) {
			fprintf(stderr,
			        "Max. size for SET_GET ioctl - %u bytes (sizeIn=%u, sizeOut=%u)\n",
			        SET_GET_LIMIT, sizeIn, sizeOut);
			return RESULT_NO_MEMORY;
		}
		setget_buf = static_cast<unsigned char *>(malloc(length));
		if (setget_buf == nullptr) {
			fprintf(stderr, "IPC_DeviceIoControl: setget_buf is NULL\n");
			return RESULT_NO_MEMORY;
		}
		memcpy(setget_buf, in, sizeIn);
		data = setget_buf;
		request = DRIVER_REQUEST_SET;
	} else if (direction == DIRECTION_GET) {
		data = out;
		length = sizeOut;
		request = DRIVER_REQUEST_GET;
	} else {
		data = in;
		length = sizeIn;
		request = DRIVER_REQUEST_SET;
	}

	DriverRequest req;
	memset(&req, REQUEST_FILL, sizeof req);
	req.command = command;
	req.direction = direction;
	req.length = length;
	const bool inPlace = length <= IN_PLACE_DATA_SIZE;
	if (!inPlace) {
		uintptr_t address = reinterpret_cast<uintptr_t>(data);
		memcpy(req.data, &address, sizeof address);
	} else if (direction == DIRECTION_SET) {
		memcpy(req.data, in, length);
	} else {
		// Reached by a short GET, or by a command with neither buffer; zeroing keeps the fill
		// bytes out of the data word.
		memset(req.data, 0, sizeof req.data);
	}
	copyInterfaceName(req.ifName, name);

	int result = ipcIoctl(controlSocket, request, &req);
	// On failure the output buffer and bytesReturned stay untouched.
	if (result != 0) {
		free(setget_buf);
		return result;
	}

	uint32_t count = sizeIn;
	if (out != nullptr) {
		// Read back after the ioctl, so a length rewritten by the driver counts. The copies are
		// still capped by sizeOut: a length of 8 with room for 6 copies 6.
		count = req.length;
		if (setget_buf != nullptr) {
			memcpy(out, setget_buf, std::min(count, sizeOut));
			free(setget_buf);
		} else if (inPlace && count <= IN_PLACE_DATA_SIZE) {
			// When the request carried an address, the driver answered through it: the
			// data word holds that address, not an answer.
			memcpy(out, req.data, std::min(count, sizeOut));
		}
	}
	if (bytesReturned != nullptr)
		*bytesReturned = count;
	return RESULT_OK;
}
