// The supplicant channel, which takes the supplicant's commands while supplicant mode is on.
#ifndef WLAN_ADAPTER_TI_IPC_SUPPLICANT_H
#define WLAN_ADAPTER_TI_IPC_SUPPLICANT_H

#include <stdint.h>

class TI_IPC_Supplicant
{
public:
	virtual ~TI_IPC_Supplicant() = default;
	virtual int SendDataProxy(uint32_t command, const void *in, uint32_t sizeIn) = 0;
};

#endif
