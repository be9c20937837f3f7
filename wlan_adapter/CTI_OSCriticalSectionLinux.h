// The Linux critical section: only the main thread of the tools opens adapters, so it excludes
// nothing.
#ifndef WLAN_ADAPTER_CTI_OSCRITICALSECTIONLINUX_H
#define WLAN_ADAPTER_CTI_OSCRITICALSECTIONLINUX_H

#include "TI_OSWrapCriticalSection.h"

class CTI_OSCriticalSectionLinux : public TI_OSWrapCriticalSection
{
public:
	void Enter() override {}
	void Leave() override {}
};

#endif
