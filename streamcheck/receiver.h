// The receiver: joins the group, marks and accounts every datagram, and prints the loss
// statistics when interrupted.
#ifndef STREAMCHECK_RECEIVER_H
#define STREAMCHECK_RECEIVER_H

#include <csignal>

extern volatile sig_atomic_t stopRequested;

int runReceiver(const char *group, const char *port);
void onInterrupt(int signalNumber);

#endif
