// The Linux OS abstraction, its counted singleton, and the registry lock.
#include "wlan_adapter/os_abstraction.h"

#include <cstdio>
#include <new>

namespace
{
// Supplies the Linux side of the OS layer: one counted CTI_LibLinux object, and the lock that the
// adapter registry enters and leaves. Each GetInstance that returns an object must be matched by
// one ReleaseInstance, since the count alone decides when the object is deleted.
TI_OAL *instance = nullptr;
int userCount = 0;
} // namespace

TI_OAL *TI_OAL::GetInstance()
{
	// Without memory for the object nothing is counted or stored, and the caller gets null.
	if (instance == nullptr)
		instance = new (std::nothrow) CTI_LibLinux;
	if (instance == nullptr)
		return nullptr;
	userCount++;
	return instance;
}

void TI_OAL::ReleaseInstance()
{
	userCount--;
	// After two GetInstance calls the first release leaves a count of 1 and the object alive; the
	// second deletes it, and a later GetInstance makes a new one.
	if (userCount == 0 && instance != nullptr) {
		delete instance;
		instance = nullptr;
	}
}

int TI_OAL::UserCount()
{
	return userCount;
}

void CTI_LibLinux::PrintText(const char *text)
{
	if (text != nullptr)
		fputs(text, stderr);
}

int CTI_LibLinux::CheckMemoryRange(const void *, uint32_t)
{
	return 0;
}

int CTI_LibLinux::Spare1(uintptr_t)
{
	return 0;
}

int CTI_LibLinux::Spare2(uintptr_t)
{
	return 0;
}

int CTI_LibLinux::Spare3(uintptr_t, uintptr_t)
{
	return 0;
}

int CTI_LibLinux::Spare4(uintptr_t)
{
	return 0;
}

int CTI_LibLinux::Spare5(uintptr_t, uintptr_t, uintptr_t)
{
	return 0;
}

void CTI_LibLinux::Spare6(uintptr_t)
{
}

pthread_t CTI_LibLinux::CurrentThreadId()
{
	return pthread_self();
}

int CTI_LibLinux::StartThread(void *(*start)(void *), void *argument)
{
	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	pthread_t thread;
	int error = pthread_create(&thread, &attributes, start, argument);
	pthread_attr_destroy(&attributes);
	// pthread_create returns a positive error number rather than setting errno; it is reduced to
	// -1 here.
	return error == 0 ? 0 : -1;
}

TI_OSWrapCriticalSection *NewCriticalSection()
{
	// May be null without memory; OSLock then turns Enter and Leave into no-ops.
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
