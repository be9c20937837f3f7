// The lock owner, the critical-section factory and the registry lock.
#include "OSLock.h"

#include "CTI_OSCriticalSectionLinux.h"

TI_OSWrapCriticalSection *NewCriticalSection()
{
	return new CTI_OSCriticalSectionLinux;
}

OSLock::OSLock() : criticalSection(NewCriticalSection())
{
}

OSLock::~OSLock()
{
	delete criticalSection;
	criticalSection = nullptr;
}

// Both stay harmless after destruction at exit, when the member is null.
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
