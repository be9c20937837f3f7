// The Linux implementation of the OS abstraction interface.
#ifndef WLAN_ADAPTER_CTI_LIBLINUX_H
#define WLAN_ADAPTER_CTI_LIBLINUX_H

#include "TI_OAL.h"

// Supplies the Linux side of the operating system services that adapters reach through a TI_OAL
// pointer, among them the memory range check behind handle and buffer validation, text output and
// thread start.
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

#endif
