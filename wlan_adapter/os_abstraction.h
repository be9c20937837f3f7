// The OS abstraction of the adapter layer: the OAL interface with its Linux implementation, shared
// by the process as a counted singleton, and the critical section behind the one lock of the
// process.
#ifndef WLAN_ADAPTER_OS_ABSTRACTION_H
#define WLAN_ADAPTER_OS_ABSTRACTION_H

#include <pthread.h>

#include <cstdint>

class TI_OAL
{
public:
	virtual ~TI_OAL() = default;
	virtual void PrintText(const char *text) = 0;
	// 0 when the range may be used.
	virtual int CheckMemoryRange(const void *address, uint32_t length) = 0;
	// Slots of the wider layer, kept in its order; on Linux they answer 0 and do nothing.
	virtual int Spare1(uintptr_t a) = 0;
	virtual int Spare2(uintptr_t a) = 0;
	virtual int Spare3(uintptr_t a, uintptr_t b) = 0;
	virtual int Spare4(uintptr_t a) = 0;
	virtual int Spare5(uintptr_t a, uintptr_t b, uintptr_t c) = 0;
	virtual void Spare6(uintptr_t a) = 0;
	virtual pthread_t CurrentThreadId() = 0;
	// 0 when the thread started, -1 when not.
	virtual int StartThread(void *(*start)(void *), void *argument) = 0;

	// The process-wide object, made on first use; every call counts one more user. Null, and
	// nothing counted, when there is no memory for the object.
	static TI_OAL *GetInstance();
	// Counts one user less; the last one deletes the object.
	static void ReleaseInstance();
	static int UserCount();
};

class CTI_LibLinux : public TI_OAL
{
public:
	~CTI_LibLinux() override = default;
	void PrintText(const char *text) override;
	int CheckMemoryRange(const void *address, uint32_t length) override;
	int Spare1(uintptr_t a) override;
	int Spare2(uintptr_t a) override;
	int Spare3(uintptr_t a, uintptr_t b) override;
	int Spare4(uintptr_t a) override;
	int Spare5(uintptr_t a, uintptr_t b, uintptr_t c) override;
	void Spare6(uintptr_t a) override;
	pthread_t CurrentThreadId() override;
	int StartThread(void *(*start)(void *), void *argument) override;
};

class TI_OSWrapCriticalSection
{
public:
	virtual ~TI_OSWrapCriticalSection() = default;
	virtual void Enter() = 0;
	virtual void Leave() = 0;
};

// Only the main thread of the tools opens adapters, so the Linux critical section excludes nothing.
class CTI_OSCriticalSectionLinux : public TI_OSWrapCriticalSection
{
public:
	void Enter() override {}
	void Leave() override {}
};

// The platform's critical section.
TI_OSWrapCriticalSection *NewCriticalSection();

// The owner of a critical section; Enter and Leave stay harmless once it is destroyed at exit.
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

// The one lock of the process, around the adapter registry.
extern OSLock adapterRegistryLock;

#endif
