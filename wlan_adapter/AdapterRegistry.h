// The process-wide registry that gives every interface name one shared, counted adapter.
#ifndef WLAN_ADAPTER_ADAPTERREGISTRY_H
#define WLAN_ADAPTER_ADAPTERREGISTRY_H

#include "CTI_WLAN_AdapterAPI.h"

#include <stdint.h>

struct AdapterRegistryNode {
	CTI_WLAN_AdapterAPI *adapter;
	char *name;
	int32_t refCount;
	AdapterRegistryNode *next;
	AdapterRegistryNode *prev;
};

// Standalone adapters live outside the registry and belong to their creator.
CTI_WLAN_AdapterAPI *AcquireAdapter(const char *name, bool standalone);
int ReleaseAdapter(CTI_WLAN_AdapterAPI *adapter, bool standalone);

#endif
