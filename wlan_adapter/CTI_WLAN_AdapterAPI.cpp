// The adapter object and its command router.
#include "CTI_WLAN_AdapterAPI.h"

#include "AssociationState.h"

#include <string.h>

#include <new>

namespace
{
// Turns adapter operations into numeric commands and picks the road each one takes. The
// constructor takes a counted OAL reference, then builds the channel and opens it under a private
// copy of the name; the destructor undoes this. Operations go through SendCommand, which diverts
// the codes listed here to the supplicant while its mode is on and hands the rest to the driver
// channel.
constexpr uint32_t supplicantCommands[] = {
        0x222014, 0x222034, 0x222040, 0x223404, 0x223410, 0x223460, 0x223464, 0x223468,
        0x22346C, 0x223470, 0x223488, 0x22348C, 0x223494, 0x22349C, 0x2234AC,
};
} // namespace

bool IsSupplicantCommand(uint32_t code)
{
	for (uint32_t c : supplicantCommands)
		if (c == code)
			return true;
	return false;
}

CTI_WLAN_AdapterAPI::CTI_WLAN_AdapterAPI(const char *name)
    : interfaceName(nullptr), driverChannel(nullptr), supplicant(nullptr), auxObject(nullptr),
      oal(TI_OAL::GetInstance()), supplicantMode(0)
{
	// Without the OAL object the adapter is not whole, and its creator discards it (HoldsOal).
	if (oal == nullptr)
		return;
	// Members that cannot be had stay null: the adapter then answers every command with -2.
	auxObject = new (std::nothrow) uintptr_t(0);
	driverChannel = new (std::nothrow) DriverChannel;
	if (driverChannel != nullptr)
		DriverChannel_Init(driverChannel);
	if (name == nullptr)
		return;
	size_t length = strlen(name);
	// The zero fill supplies the terminator, as only the characters are copied: "wlan0" takes 6
	// bytes, 5 of them copied.
	interfaceName = new (std::nothrow) char[length + 1]();
	if (interfaceName == nullptr)
		return;
	memcpy(interfaceName, name, length);
	if (driverChannel != nullptr)
		DriverChannel_Open(driverChannel, interfaceName);
}

CTI_WLAN_AdapterAPI::~CTI_WLAN_AdapterAPI()
{
	// The channel is closed before interfaceName is deleted below, because an open channel holds
	// that same pointer.
	if (driverChannel != nullptr) {
		DriverChannel_Close(driverChannel);
		DriverChannel_Release(driverChannel);
		delete driverChannel;
		driverChannel = nullptr;
	}
	delete auxObject;
	auxObject = nullptr;
	// A null oal was never counted, so there is no user to take back.
	if (oal != nullptr) {
		TI_OAL::ReleaseInstance();
		oal = nullptr;
	}
	delete[] interfaceName;
	interfaceName = nullptr;
	delete supplicant;
	supplicant = nullptr;
}

int CTI_WLAN_AdapterAPI::SendCommand(uint32_t code, const void *in, uint32_t sizeIn, void *out,
                                     uint32_t sizeOut, uint32_t *bytesReturned)
{
	if (supplicantMode != 0 && supplicant != nullptr && IsSupplicantCommand(code))
		return supplicant->SendDataProxy(code, in, sizeIn);
	return DriverChannel_Send(driverChannel, code, in, sizeIn, out, sizeOut, bytesReturned);
}

bool CTI_WLAN_AdapterAPI::CheckBuffer(const void *address, uint32_t size)
{
	return address != nullptr && size != 0 && oal->CheckMemoryRange(address, size) == 0;
}

int CTI_WLAN_AdapterAPI::GetAssociationState(uint32_t *state)
{
	*state = 0;
	uint32_t count;
	// The state was zeroed first, so a command that writes nothing reports 0. An answer of 5 is
	// folded to 4, while 11 lies past the table and stays 11.
	int result = SendCommand(kCommandGetAssociationState, nullptr, 0, state,
	                         kAssociationStateSize, &count);
	*state = MapAssociationState(*state);
	return result;
}

int CTI_WLAN_AdapterAPI::SetRoamingTrigger(const uint8_t *buffer, uint16_t length)
{
	uint32_t count;
	return SendCommand(kCommandSetRoamingTrigger, buffer, length, nullptr, 0, &count);
}
