// The adapter interface and its Linux object: each operation is one command code sent to the WLAN
// driver through the adapter's driver channel.
#ifndef WLAN_ADAPTER_ADAPTER_H
#define WLAN_ADAPTER_ADAPTER_H

#include "wlan_adapter/driver_channel.h"
#include "wlan_adapter/os_abstraction.h"

#include <cstdint>

// Driver command codes.
constexpr uint32_t COMMAND_GET_ASSOCIATION_STATE = 0x223864;
constexpr uint32_t COMMAND_SET_ROAMING_TRIGGER = 0x22400C;

constexpr uint32_t ASSOCIATION_STATE_SIZE = sizeof(uint32_t);
// The reported state in which roaming is worth asking for.
constexpr uint32_t STATE_ASSOCIATED = 4;

// The state the adapter reports for the word the driver answers: the low byte folded by a table
// up to 10, any other word unchanged.
uint32_t MapAssociationState(uint32_t driverWord);

// Only the operations that the tools use are declared. No virtual destructor: adapters are
// destroyed as CTI_WLAN_AdapterAPI.
class TI_WLAN_AdapterAPI
{
public:
	// The association state as the adapter reports it; STATE_ASSOCIATED means associated.
	virtual int GetAssociationState(uint32_t *state) = 0;
	// Asks the driver to roam, with the given trigger bytes.
	virtual int SetRoamingTrigger(const uint8_t *buffer, uint16_t length) = 0;

protected:
	~TI_WLAN_AdapterAPI() = default;
};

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
	// False when memory for a member could not be had: the OAL object, the driver channel or,
	// for a named adapter, its copy of the name. Such an adapter is destroyed, not used.
	bool IsWhole() const { return whole; }

private:
	char *interfaceName;
	DriverChannel *driverChannel;
	// Consulted only by operations that the tools do not use.
	uintptr_t *auxObject;
	TI_OAL *oal;
	bool whole;
};

#endif
