// A stream that collects what it is written until it holds `capacity` bytes and then refuses every
// write, as a file on a full disk does; unbuffered, so that every write of the writer is one, or
// fully buffered in `buffer` bytes, so that only a flush is.
#ifndef TESTS_SUPPORT_REFUSING_STREAM_H
#define TESTS_SUPPORT_REFUSING_STREAM_H

#include <cstdint>
#include <cstdio>
#include <string>

class RefusingStream
{
public:
	explicit RefusingStream(size_t capacity = SIZE_MAX, size_t buffer = 0)
	    : capacity_(capacity), buffer_(buffer, '\0')
	{
		cookie_io_functions_t io{};
		io.write = &RefusingStream::write;
		stream_ = fopencookie(this, "w", io);
		if (buffer == 0)
			setvbuf(stream_, nullptr, _IONBF, 0);
		else
			setvbuf(stream_, &buffer_[0], _IOFBF,
			        buffer); // glibc sizes its own as it likes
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

private:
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
