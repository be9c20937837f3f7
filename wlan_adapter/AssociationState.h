// The association state that the adapter reports for the word that the driver answers.
#ifndef WLAN_ADAPTER_ASSOCIATIONSTATE_H
#define WLAN_ADAPTER_ASSOCIATIONSTATE_H

#include <stdint.h>

constexpr uint32_t kStateAssociated = 4;

uint32_t MapAssociationState(uint32_t driverWord);

#endif
