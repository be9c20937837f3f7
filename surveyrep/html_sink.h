// Where the characters of one formatter call go: through the filter into the stream.
#ifndef SURVEYREP_HTML_SINK_H
#define SURVEYREP_HTML_SINK_H

#include "surveyrep/html_filter.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

// The stream whose lock an HtmlStreamLock holds, or null.
extern FILE *heldStream;

// Holds the stream's lock and the filter's state for one call. Bytes go straight into the
// stream's buffer while it has room for them, as glibc's putc_unlocked puts a character there;
// otherwise what fits, and each byte that finds the buffer full through putc_unlocked, so that
// the character whose write the stream refuses is known: on an unbuffered stream the character
// itself, on a buffered one the one whose write made the stream flush and the flush failed. A
// refused write fails the call where the filter watches it, and on a buffered stream always, since
// its flush lost earlier output.
class HtmlSink
{
public:
	explicit HtmlSink(FILE *stream) : filter{tag_state, tag_depth}, stream_(stream)
	{
		if (stream != heldStream)
			flockfile(stream);
	}
	~HtmlSink()
	{
		tag_state = filter.state;
		tag_depth = filter.depth;
		if (stream_ != heldStream)
			funlockfile(stream_);
	}
	HtmlSink(const HtmlSink &) = delete;
	HtmlSink &operator=(const HtmlSink &) = delete;

	// n bytes as they are, without the filter.
	bool write(const char *s, size_t n, bool watched = true)
	{
		if (room() >= n) {
			memcpy(stream_->_IO_write_ptr, s, n);
			stream_->_IO_write_ptr += n;
			return true;
		}
		return writeEach(s, n, watched);
	}

	// The room left in the stream's buffer, where the next byte goes there, and where the room
	// ends. A line-buffered stream has none: glibc keeps its write end at the buffer's start,
	// behind the write pointer, so that each character reaches the line-end check of its
	// putc; an unbuffered one has none either.
	size_t room() const { return static_cast<size_t>(limit() - stream_->_IO_write_ptr); }
	char *&cursor() { return stream_->_IO_write_ptr; }
	char *limit() const
	{
		return stream_->_IO_write_end > stream_->_IO_write_ptr ? stream_->_IO_write_end
		                                                       : stream_->_IO_write_ptr;
	}

	// One character through the filter.
	bool put(unsigned char c)
	{
		if (PASS_TABLE.pass[0][filter.state][c] && room() > 0) {
			*cursor()++ = static_cast<char>(c);
			return true;
		}
		const Step s = step(filter, c);
		if (s.indent && !indent(filter.depth))
			return false;
		if (s.held && !write("<", 1, false))
			return false;
		const char ch = static_cast<char>(c);
		return !s.write || write(&ch, 1, s.watched);
	}

	// The characters of s through the filter up to its zero byte or, for a format, its first
	// "%": returns where it stopped, or null when a write failed.
	const char *run(const char *s, bool format);

	// n characters that the filter writes as they are outside and inside tags (no "<", ">",
	// "/", line end or zero byte: digits, letters, quotes, "=", ":", blanks): straight into
	// the buffer where the filter stands in one of those, else through it.
	bool plain(const char *s, size_t n)
	{
		if (filter.state == TEXT || filter.state == IN_TAG)
			return write(s, n);
		return text(s, n);
	}

	// n characters through the filter, zero bytes included.
	bool text(const char *s, size_t n)
	{
		while (n > 0) {
			const bool *pass = PASS_TABLE.pass[0][filter.state];
			size_t k = 0;
			while (k < n && pass[static_cast<unsigned char>(s[k])])
				k++;
			if (k > 0 && !write(s, k))
				return false;
			if (k == n)
				return true;
			if (!put(static_cast<unsigned char>(s[k])))
				return false;
			s += k + 1;
			n -= k + 1;
		}
		return true;
	}

	// n times c through the filter.
	bool repeat(char c, size_t n);

	// A line end and two blanks per level, unwatched.
	bool indent(int level);

	Filter filter;

private:
	bool writeEach(const char *s, size_t n, bool watched);

	FILE *stream_;
};

#endif
