// The handle entries: each checks the handle and calls its one adapter operation.
#include "AdapterHandles.h"

#include "AdapterRegistry.h"
#include "CTI_WLAN_AdapterAPI.h"
#include "TI_OAL.h"

namespace
{

// Guards the adapter operations for callers that hold only an untyped pointer. Adapter_Open takes
// a counted reference from the registry, Adapter_Close gives it back, and the operations in
// between cast the pointer to an adapter once its memory range has passed the check. On a refused
// handle, they and Adapter_Close return -1.
constexpr int kHandleRefused = -1;

CTI_WLAN_AdapterAPI *checkedAdapter(void *handle)
{
	if (handle == nullptr || !Adapter_CheckHandle(handle))
		return nullptr;
	return static_cast<CTI_WLAN_AdapterAPI *>(handle);
}

} // namespace

void *Adapter_Open(const char *name)
{
	return AcquireAdapter(name, false);
}

int Adapter_Close(void *handle)
{
	if (!Adapter_CheckHandle(handle))
		return kHandleRefused;
	ReleaseAdapter(static_cast<CTI_WLAN_AdapterAPI *>(handle), false);
	return 0;
}

int Adapter_CheckHandle(void *handle)
{
	TI_OAL *oal = TI_OAL::GetInstance();
	if (oal == nullptr)
		return 0;
	bool valid = oal->CheckMemoryRange(handle, sizeof(CTI_WLAN_AdapterAPI)) == 0;
	// Balances GetInstance and comes after the check, because the last release deletes the object.
	TI_OAL::ReleaseInstance();
	return valid;
}

int Adapter_GetAssociationState(void *handle, uint32_t *state)
{
	CTI_WLAN_AdapterAPI *adapter = checkedAdapter(handle);
	if (adapter == nullptr)
		return kHandleRefused;
	return adapter->GetAssociationState(state);
}

int Adapter_SetRoamingTrigger(void *handle, const uint8_t *buffer, uint16_t length)
{
	CTI_WLAN_AdapterAPI *adapter = checkedAdapter(handle);
	if (adapter == nullptr)
		return kHandleRefused;
	return adapter->SetRoamingTrigger(buffer, length);
}
