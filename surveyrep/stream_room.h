// The free room of a stream's buffer, for a writer that fills it in place as putc_unlocked does.
#ifndef SURVEYREP_STREAM_ROOM_H
#define SURVEYREP_STREAM_ROOM_H

#include <cstdio>

#if defined(__GLIBC__)
#include <stdio_ext.h>
#endif

// Where the next bytes go in the stream's buffer, and where the room ends. The caller holds the
// stream's lock.
struct StreamRoom {
	char *at = nullptr;
	char *end = nullptr;
};

#if defined(__GLIBC__)
// glibc's FILE shows its put area. A line-buffered stream has no room there (glibc keeps its end
// behind the write pointer, so that each character meets the line-end check of putc), nor has an
// unbuffered one.
inline StreamRoom streamRoom(FILE *stream)
{
	if (stream->_IO_write_ptr < stream->_IO_write_end)
		return {stream->_IO_write_ptr, stream->_IO_write_end};
	return {};
}

// The bytes up to at, which streamRoom gave room for, are written.
inline void streamFilled(FILE *stream, char *at)
{
	if (at)
		stream->_IO_write_ptr = at;
}

// Whether the stream holds bytes back: a refused write there is a flush that lost them.
inline bool streamBuffered(FILE *stream)
{
	return __fbufsize(stream) > 1;
}
#else
// Elsewhere there is never room: every byte goes through putc_unlocked.
inline StreamRoom streamRoom(FILE *)
{
	return {};
}
inline void streamFilled(FILE *, char *)
{
}
inline bool streamBuffered(FILE *)
{
	return true;
}
#endif

#endif
