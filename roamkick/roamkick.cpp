// roamkick: once per period, asks the WLAN driver for the association state and, while associated,
// sends it the roaming trigger.
#include "common/decimal_number.h"
#include "common/standard_descriptors.h"
#include "common/standard_output.h"
#include "roamkick/roam_trigger_record.h"
#include "wlan_adapter/adapter_registry.h"

#include <unistd.h>

#include <cstdio>

namespace
{
constexpr const char INTERFACE[] = "tiwlan0";
constexpr const char PROGRAM[] = "roamkick";
} // namespace

int main(int argc, char **argv)
{
	// Before any socket: a closed standard input would hand descriptor 0, which the adapter
	// layer reads as "no socket", to the control socket.
	if (openStandardDescriptors(PROGRAM) != 0)
		return 1;
	// The progress lines are meant to be watched, also through a pipe.
	setvbuf(stdout, nullptr, _IOLBF, 0);

	const bool noArguments = argc < 2;
	int period = noArguments ? 0 : decimalNumber(argv[1]);
	// The option word's flag travels to the driver in the record's optionL word; the tool gives
	// it no meaning of its own.
	bool optionL = argc > 2 && (argv[2][0] == 'L' || argv[2][0] == 'l');

	printf("Invoking Adapter Init \n");
	void *adapter = Adapter_Open(INTERFACE);

	RoamTriggerRecord record{};
	record.triggerId = ROAM_TRIGGER_ID;
	record.optionL = optionL ? 1 : 0;

	// A negative period would sleep for over a century: it means one pass, like 0.
	const bool singlePass = noArguments || period <= 0;
	const unsigned pause = period > 0 ? static_cast<unsigned>(period) : 0;
	int triggersSent = 0;
	int notConnected = 0;
	for (;;) {
		uint32_t state = 0;
		Adapter_GetAssociationState(adapter, &state);
		if (state == STATE_ASSOCIATED) {
			triggersSent++;
			Adapter_SetRoamingTrigger(
			        adapter, reinterpret_cast<const uint8_t *>(&record), sizeof record);
			printf("%d/%d  Invoking roaming trigger, period = %d...\n", triggersSent,
			       triggersSent + notConnected, period);
		} else {
			notConnected++;
			printf("%d/%d  Not invoking trigger, not connected...\n", notConnected,
			       triggersSent + notConnected);
		}
		sleep(pause);
		if (singlePass)
			break;
	}
	return finishStandardOutput(PROGRAM, 0);
}
