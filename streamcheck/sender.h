// The sender: one numbered test datagram to the group every 20 ms.
#ifndef STREAMCHECK_SENDER_H
#define STREAMCHECK_SENDER_H

#include <cstdint>

extern int32_t sequenceCounter;

[[noreturn]] void runSender(const char *group, const char *port);
void sendTestDatagram();

#endif
