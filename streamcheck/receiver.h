// The receiver: joins the group, marks and accounts every datagram, and prints the loss
// statistics when interrupted.
#ifndef STREAMCHECK_RECEIVER_H
#define STREAMCHECK_RECEIVER_H

#include <csignal>

extern volatile sig_atomic_t stopRequested;

// Runs until SIGINT, SIGTERM or SIGHUP; 0 after the statistics, or the process ends with status 1
// after a failure message.
int runReceiver(const char *group, const char *port);
// The handler of the stop signals: sets stopRequested and wakes the receiver's wait.
void onInterrupt(int signalNumber);

#endif
