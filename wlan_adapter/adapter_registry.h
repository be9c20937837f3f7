// The adapter registry, which gives every interface name one shared, counted adapter, and the flat
// entries through which programs reach an adapter by its opaque handle.
#ifndef WLAN_ADAPTER_ADAPTER_REGISTRY_H
#define WLAN_ADAPTER_ADAPTER_REGISTRY_H

#include "wlan_adapter/adapter.h"

#include <cstdint>

struct AdapterRegistryNode {
	CTI_WLAN_AdapterAPI *adapter;
	char *name;
	int32_t refCount;
	AdapterRegistryNode *next;
	AdapterRegistryNode *prev;
};

// Standalone adapters live outside the registry and belong to their creator.
CTI_WLAN_AdapterAPI *AcquireAdapter(const char *name, bool standalone);
// RESULT_OK, or RESULT_FAILED for a null adapter or one that no node holds.
int ReleaseAdapter(CTI_WLAN_AdapterAPI *adapter, bool standalone);

// The handle entries answer RESULT_FAILED for a refused handle and otherwise what their one
// adapter operation answers.
void *Adapter_Open(const char *name);
int Adapter_Close(void *handle);
// Nonzero when the handle is valid.
int Adapter_CheckHandle(void *handle);
int Adapter_GetAssociationState(void *handle, uint32_t *state);
int Adapter_SetRoamingTrigger(void *handle, const uint8_t *buffer, uint16_t length);

#endif
