// The lock owner, the critical-section factory and the registry lock.
#include "OSLock.h"

#include "CTI_OSCriticalSectionLinux.h"

#include <new>

TI_OSWrapCriticalSection *NewCriticalSection()
{
	return new (std::nothrow) CTI_OSCriticalSectionLinux;
}

OSLock::OSLock() : criticalSection(NewCriticalSection())
{
}

OSLock::~OSLock()
{
	delete criticalSection;
	criticalSection = nullptr;
}

// Both stay harmless without a critical section: after destruction at exit, or when there was no
// memory for one (on Linux it excludes nothing anyway).
void OSLock::Enter()
{
	if (criticalSection != nullptr)
		criticalSection->Enter();
}

void OSLock::Leave()
{
	if (criticalSection != nullptr)
		criticalSection->Leave();
}

OSLock adapterRegistryLock;
