// The adapter object: turns adapter operations into driver commands sent over its channel.
#ifndef WLAN_ADAPTER_CTI_WLAN_ADAPTERAPI_H
#define WLAN_ADAPTER_CTI_WLAN_ADAPTERAPI_H

#include "DriverChannel.h"
#include "TI_IPC_Supplicant.h"
#include "TI_OAL.h"
#include "TI_WLAN_AdapterAPI.h"

#include <stdint.h>

// Driver command codes.
constexpr uint32_t kCommandGetAssociationState = 0x223864;
constexpr uint32_t kCommandSetRoamingTrigger = 0x22400C;

constexpr uint32_t kAssociationStateSize = 4;

// True for the commands that go to the supplicant channel while supplicant mode is on.
bool IsSupplicantCommand(uint32_t code);

class CTI_WLAN_AdapterAPI : public TI_WLAN_AdapterAPI
{
public:
	// A null name gives an adapter whose channel stays closed.
	explicit CTI_WLAN_AdapterAPI(const char *name);
	virtual ~CTI_WLAN_AdapterAPI();
	CTI_WLAN_AdapterAPI(const CTI_WLAN_AdapterAPI &) = delete;
	CTI_WLAN_AdapterAPI &operator=(const CTI_WLAN_AdapterAPI &) = delete;

	int GetAssociationState(uint32_t *state) override;
	int SetRoamingTrigger(const uint8_t *buffer, uint16_t length) override;

	int SendCommand(uint32_t code, const void *in, uint32_t sizeIn, void *out, uint32_t sizeOut,
	                uint32_t *bytesReturned);
	bool CheckBuffer(const void *address, uint32_t size);

	const char *InterfaceName() const { return interfaceName; }
	// False when there was no memory for the OAL object: such an adapter is destroyed, not
	// used.
	bool HoldsOal() const { return oal != nullptr; }

private:
	char *interfaceName;
	DriverChannel *driverChannel;
	TI_IPC_Supplicant *supplicant;
	uintptr_t *auxObject;
	TI_OAL *oal;
	uint32_t supplicantMode;
};

#endif
