// The UDP socket of the stream, shared by the sender and the receiver.
#include "streamcheck/stream_socket.h"

#include <cstdio>
#include <cstdlib>

int streamSocket = -1;

void failWith(const char *what)
{
	perror(what);
	exit(EXIT_FAILURE_MESSAGE);
}
