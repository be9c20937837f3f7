// What the sender and the receiver share: the stream socket, its port and the end after a failure.
#include "streamcheck/mode_shared.h"

#include "common/decimal_number.h"

#include <cstdio>
#include <cstdlib>

int streamSocket = -1;

uint16_t portFromText(const char *text)
{
	return static_cast<uint16_t>(static_cast<uint32_t>(decimalNumber(text)));
}

void failWith(const char *what)
{
	perror(what);
	exit(EXIT_FAILURE_MESSAGE);
}
