// The adapter interface: each operation is one command to the WLAN driver.
#ifndef WLAN_ADAPTER_TI_WLAN_ADAPTERAPI_H
#define WLAN_ADAPTER_TI_WLAN_ADAPTERAPI_H

#include <stdint.h>

// Only the operations that the tools use are declared. No virtual destructor: adapters are
// destroyed as CTI_WLAN_AdapterAPI.
class TI_WLAN_AdapterAPI
{
public:
	// The association state as the adapter reports it; 4 means associated.
	virtual int GetAssociationState(uint32_t *state) = 0;
	// Asks the driver to roam, with the given trigger bytes.
	virtual int SetRoamingTrigger(const uint8_t *buffer, uint16_t length) = 0;

protected:
	~TI_WLAN_AdapterAPI() = default;
};

#endif
