// The adapter object: construction, destruction and the command router.
#include "wlan_adapter/adapter.h"

#include <cstring>
#include <new>

namespace
{
// Indexed by the low byte of the driver's word.
constexpr uint32_t REPORTED_STATES[] = {0, 1, 2, 3, 4, 4, 5, 4, 0, 4, 4};
constexpr uint32_t LOW_BYTE = 0xFF;
} // namespace

uint32_t MapAssociationState(uint32_t driverWord)
{
	uint32_t low = driverWord & LOW_BYTE;
	if (low < sizeof REPORTED_STATES / sizeof REPORTED_STATES[0])
		return REPORTED_STATES[low];
	return driverWord;
}

CTI_WLAN_AdapterAPI::CTI_WLAN_AdapterAPI(const char *name)
    : interfaceName(nullptr), driverChannel(nullptr), auxObject(nullptr),
      oal(TI_OAL::GetInstance()), whole(false)
{
	// An adapter that is not whole is discarded by its creator (IsWhole). Only operations that
	// the tools do not use consult auxObject, so the adapter is whole without it.
	if (oal == nullptr)
		return;
	auxObject = new (std::nothrow) uintptr_t(0);
	driverChannel = new (std::nothrow) DriverChannel;
	if (driverChannel == nullptr)
		return;
	DriverChannel_Init(driverChannel);
	if (name != nullptr) {
		size_t length = strlen(name);
		interfaceName = new (std::nothrow) char[length + 1]();
		if (interfaceName == nullptr)
			return;
		memcpy(interfaceName, name, length);
		DriverChannel_Open(driverChannel, interfaceName);
	}
	whole = true;
}

CTI_WLAN_AdapterAPI::~CTI_WLAN_AdapterAPI()
{
	if (driverChannel != nullptr) {
		// The control socket is the process's: an adapter that never became whole never
		// opened its channel and leaves the socket to the adapters that did.
		if (whole)
			DriverChannel_Close(driverChannel);
		DriverChannel_Release(driverChannel);
		delete driverChannel;
		driverChannel = nullptr;
	}
	delete auxObject;
	auxObject = nullptr;
	if (oal != nullptr) {
		TI_OAL::ReleaseInstance();
		oal = nullptr;
	}
	delete[] interfaceName;
	interfaceName = nullptr;
}

int CTI_WLAN_AdapterAPI::SendCommand(uint32_t code, const void *in, uint32_t sizeIn, void *out,
                                     uint32_t sizeOut, uint32_t *bytesReturned)
{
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
	int result = SendCommand(COMMAND_GET_ASSOCIATION_STATE, nullptr, 0, state,
	                         ASSOCIATION_STATE_SIZE, &count);
	*state = MapAssociationState(*state);
	return result;
}

int CTI_WLAN_AdapterAPI::SetRoamingTrigger(const uint8_t *buffer, uint16_t length)
{
	uint32_t count;
	return SendCommand(COMMAND_SET_ROAMING_TRIGGER, buffer, length, nullptr, 0, &count);
}
