// A stream that collects what it is written until it holds `capacity` bytes and then refuses every
// write, as a file on a full disk does; unbuffered, so that every write of the writer is one, or
// buffered, by lines or fully, in glibc's buffer or in one of the caller's of a given size.
#ifndef TESTS_SUPPORT_REFUSING_STREAM_H
#define TESTS_SUPPORT_REFUSING_STREAM_H

#include <cstdint>
#include <cstdio>
#include <string>

// How a stream buffers: _IONBF, _IOLBF or _IOFBF, in glibc's buffer (size 0) or the caller's.
struct StreamKind {
	int mode;
	size_t buffer;
};

class RefusingStream
{
public:
	// Unbuffered (buffer 0) or fully buffered in a buffer of the caller's.
	explicit RefusingStream(size_t capacity = SIZE_MAX, size_t buffer = 0)
	    : RefusingStream(capacity, StreamKind{buffer == 0 ? _IONBF : _IOFBF, buffer})
	{
	}

	RefusingStream(size_t capacity, StreamKind kind)
	    : capacity_(capacity), buffer_(kind.buffer + GUARD, GUARD_BYTE)
	{
		cookie_io_functions_t io{};
		io.write = &RefusingStream::write;
		stream_ = fopencookie(this, "w", io);
		if (kind.mode == _IONBF || kind.buffer == 0)
			setvbuf(stream_, nullptr, kind.mode, 0); // glibc sizes its own as it likes
		else
			setvbuf(stream_, &buffer_[0], kind.mode, kind.buffer);
	}
	~RefusingStream() { fclose(stream_); }
	RefusingStream(const RefusingStream &) = delete;
	RefusingStream &operator=(const RefusingStream &) = delete;

	FILE *stream() const { return stream_; }
	size_t capacity() const { return capacity_; }
	const std::string &text()
	{
		fflush(stream_);
		return text_;
	}
	// What the stream has handed on so far, without a flush.
	const std::string &received() const { return text_; }
	// Whether the bytes past the caller's buffer are as they were: nothing was written there.
	bool guardIntact() const
	{
		return buffer_.compare(buffer_.size() - GUARD, GUARD,
		                       std::string(GUARD, GUARD_BYTE)) == 0;
	}

private:
	static constexpr size_t GUARD = 256;
	static constexpr char GUARD_BYTE = '\x5a';

	static ssize_t write(void *cookie, const char *data, size_t size)
	{
		RefusingStream *self = static_cast<RefusingStream *>(cookie);
		const size_t room = self->capacity_ - self->text_.size();
		if (room == 0)
			return -1;
		const size_t taken = size < room ? size : room;
		self->text_.append(data, taken);
		return static_cast<ssize_t>(taken);
	}

	size_t capacity_;
	std::string buffer_;
	std::string text_;
	FILE *stream_;
};

#endif
