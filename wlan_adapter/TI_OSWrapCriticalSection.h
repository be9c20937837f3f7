// The critical-section interface of the adapter layer.
#ifndef WLAN_ADAPTER_TI_OSWRAPCRITICALSECTION_H
#define WLAN_ADAPTER_TI_OSWRAPCRITICALSECTION_H

class TI_OSWrapCriticalSection
{
public:
	virtual ~TI_OSWrapCriticalSection() = default;
	virtual void Enter() = 0;
	virtual void Leave() = 0;
};

// The platform's critical section.
TI_OSWrapCriticalSection *NewCriticalSection();

#endif
