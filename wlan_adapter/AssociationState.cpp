// The driver's association states folded into the ones the adapter reports.
#include "AssociationState.h"

namespace
{
// Indexed by the low byte of the driver's word; higher bytes pass through unchanged.
constexpr uint32_t reportedStates[] = {0, 1, 2, 3, 4, 4, 5, 4, 0, 4, 4};
constexpr uint32_t kLowByte = 0xFF;
} // namespace

uint32_t MapAssociationState(uint32_t driverWord)
{
	uint32_t low = driverWord & kLowByte;
	if (low < sizeof reportedStates / sizeof reportedStates[0])
		return reportedStates[low];
	return driverWord;
}
