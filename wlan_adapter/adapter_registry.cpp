// The adapter registry, a doubly linked list of named adapters, newest first, under the registry
// lock; and the handle entries in front of it.
#include "wlan_adapter/adapter_registry.h"

#include <cstring>
#include <new>

namespace
{

AdapterRegistryNode *registryHead = nullptr;

// A copy allocated at the length plus 1 and zero-filled before the copy; null without memory.
char *copyName(const char *name)
{
	size_t length = strlen(name);
	char *copy = new (std::nothrow) char[length + 1]();
	if (copy != nullptr)
		memcpy(copy, name, length);
	return copy;
}

// Null when memory for the adapter, or for the OAL object, driver channel or name copy it takes,
// cannot be had.
CTI_WLAN_AdapterAPI *newAdapter(const char *name)
{
	CTI_WLAN_AdapterAPI *adapter = new (std::nothrow) CTI_WLAN_AdapterAPI(name);
	if (adapter != nullptr && !adapter->IsWhole()) {
		delete adapter;
		return nullptr;
	}
	return adapter;
}

void unlink(AdapterRegistryNode *node)
{
	if (node->prev != nullptr)
		node->prev->next = node->next;
	else
		registryHead = node->next;
	if (node->next != nullptr)
		node->next->prev = node->prev;
}

CTI_WLAN_AdapterAPI *acquireRegistered(const char *name)
{
	for (AdapterRegistryNode *node = registryHead; node != nullptr; node = node->next) {
		if (strcmp(node->name, name) == 0) {
			node->refCount++;
			return node->adapter;
		}
	}

	AdapterRegistryNode *node = new (std::nothrow) AdapterRegistryNode{};
	if (node == nullptr)
		return nullptr;
	node->refCount = 1;
	node->next = registryHead;
	if (registryHead != nullptr)
		registryHead->prev = node;
	registryHead = node;
	node->name = copyName(name);
	if (node->name != nullptr)
		node->adapter = newAdapter(name);
	if (node->adapter == nullptr) {
		unlink(node);
		delete[] node->name;
		delete node;
		return nullptr;
	}
	return node->adapter;
}

int releaseRegistered(CTI_WLAN_AdapterAPI *adapter)
{
	for (AdapterRegistryNode *node = registryHead; node != nullptr; node = node->next) {
		if (node->adapter != adapter)
			continue;
		if (--node->refCount == 0) {
			unlink(node);
			delete[] node->name;
			delete node->adapter;
			delete node;
		}
		return RESULT_OK;
	}
	// Taken for a standalone adapter that was handed to the wrong release.
	delete adapter;
	return RESULT_FAILED;
}

CTI_WLAN_AdapterAPI *checkedAdapter(void *handle)
{
	if (handle == nullptr || !Adapter_CheckHandle(handle))
		return nullptr;
	return static_cast<CTI_WLAN_AdapterAPI *>(handle);
}

} // namespace

CTI_WLAN_AdapterAPI *AcquireAdapter(const char *name, bool standalone)
{
	adapterRegistryLock.Enter();
	CTI_WLAN_AdapterAPI *adapter = nullptr;
	if (standalone)
		adapter = newAdapter(name);
	else if (name != nullptr)
		adapter = acquireRegistered(name);
	adapterRegistryLock.Leave();
	return adapter;
}

int ReleaseAdapter(CTI_WLAN_AdapterAPI *adapter, bool standalone)
{
	adapterRegistryLock.Enter();
	int result;
	if (standalone && adapter != nullptr) {
		delete adapter;
		result = RESULT_OK;
	} else if (adapter == nullptr || registryHead == nullptr) {
		result = RESULT_FAILED;
	} else {
		result = releaseRegistered(adapter);
	}
	adapterRegistryLock.Leave();
	return result;
}

void *Adapter_Open(const char *name)
{
	return AcquireAdapter(name, false);
}

int Adapter_Close(void *handle)
{
	if (!Adapter_CheckHandle(handle))
		return RESULT_FAILED;
	ReleaseAdapter(static_cast<CTI_WLAN_AdapterAPI *>(handle), false);
	return RESULT_OK;
}

int Adapter_CheckHandle(void *handle)
{
	TI_OAL *oal = TI_OAL::GetInstance();
	if (oal == nullptr)
		return 0;
	bool valid = oal->CheckMemoryRange(handle, sizeof(CTI_WLAN_AdapterAPI)) == 0;
	TI_OAL::ReleaseInstance();
	return valid;
}

int Adapter_GetAssociationState(void *handle, uint32_t *state)
{
	CTI_WLAN_AdapterAPI *adapter = checkedAdapter(handle);
	if (adapter == nullptr)
		return RESULT_FAILED;
	return adapter->GetAssociationState(state);
}

int Adapter_SetRoamingTrigger(void *handle, const uint8_t *buffer, uint16_t length)
{
	CTI_WLAN_AdapterAPI *adapter = checkedAdapter(handle);
	if (adapter == nullptr)
		return RESULT_FAILED;
	return adapter->SetRoamingTrigger(buffer, length);
}
