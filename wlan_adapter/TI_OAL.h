// The OS abstraction interface of the adapter layer, shared by the process as a counted singleton.
#ifndef WLAN_ADAPTER_TI_OAL_H
#define WLAN_ADAPTER_TI_OAL_H

#include <pthread.h>
#include <stdint.h>

class TI_OAL
{
public:
	virtual ~TI_OAL() = default;
	virtual void PrintText(const char *text) = 0;
	// 0 when the range may be used.
	virtual int CheckMemoryRange(const void *address, uint32_t length) = 0;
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

#endif
