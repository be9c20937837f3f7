// The flat entries through which programs reach an adapter by its opaque handle.
#ifndef WLAN_ADAPTER_ADAPTERHANDLES_H
#define WLAN_ADAPTER_ADAPTERHANDLES_H

#include <stdint.h>

void *Adapter_Open(const char *name);
int Adapter_Close(void *handle);
// Nonzero when the handle is valid.
int Adapter_CheckHandle(void *handle);
int Adapter_GetAssociationState(void *handle, uint32_t *state);
int Adapter_SetRoamingTrigger(void *handle, const uint8_t *buffer, uint16_t length);

#endif
