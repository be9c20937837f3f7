// The adapter registry: a doubly linked list of named adapters, newest first, under the registry
// lock.
#include "AdapterRegistry.h"

#include "OSLock.h"

#include <string.h>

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

// Null when memory for the adapter, or for the OAL object it takes, cannot be had.
CTI_WLAN_AdapterAPI *newAdapter(const char *name)
{
	CTI_WLAN_AdapterAPI *adapter = new (std::nothrow) CTI_WLAN_AdapterAPI(name);
	if (adapter != nullptr && !adapter->HoldsOal()) {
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
		return 0;
	}
	// Taken for a standalone adapter that was handed to the wrong release.
	delete adapter;
	return -1;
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
		result = 0;
	} else if (adapter == nullptr || registryHead == nullptr) {
		result = -1;
	} else {
		result = releaseRegistered(adapter);
	}
	adapterRegistryLock.Leave();
	return result;
}
