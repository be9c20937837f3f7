// The owner of a critical section, and the one lock of the process around the adapter registry.
#ifndef WLAN_ADAPTER_OSLOCK_H
#define WLAN_ADAPTER_OSLOCK_H

#include "TI_OSWrapCriticalSection.h"

class OSLock
{
public:
	OSLock();
	~OSLock();
	OSLock(const OSLock &) = delete;
	OSLock &operator=(const OSLock &) = delete;

	void Enter();
	void Leave();

private:
	TI_OSWrapCriticalSection *criticalSection;
};

extern OSLock adapterRegistryLock;

#endif
