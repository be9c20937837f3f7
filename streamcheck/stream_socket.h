// The UDP socket of the stream, shared by the sender and the receiver.
#ifndef STREAMCHECK_STREAM_SOCKET_H
#define STREAMCHECK_STREAM_SOCKET_H

enum { EXIT_FAILURE_MESSAGE = 1 };

extern int streamSocket;

// Reports what failed through perror and ends the process with status 1.
[[noreturn]] void failWith(const char *what);

#endif
