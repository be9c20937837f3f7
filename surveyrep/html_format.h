// Printf-style writer of the report's markup, with the output filter that lays out its tags.
#ifndef SURVEYREP_HTML_FORMAT_H
#define SURVEYREP_HTML_FORMAT_H

#include <cstdarg>
#include <cstddef>
#include <cstdio>

// Where the filter stands in the markup it has been handed.
enum TagState {
	TEXT,      // outside tags
	TAG_OPEN,  // a "<" has been seen in text and is held back
	IN_TAG,    // inside a tag
	TAG_SLASH, // a "/" has just been seen inside a tag
};

// Process-wide: the report is written once per run, so the program never resets them. With the
// filtered form of the formats' literal text that the formatter keeps, they make it a writer for
// one thread at a time.
extern TagState tag_state;
extern int tag_depth;

// Conversions beyond printf's: %b (base 2), %q (quoted text), %m / %#m (MAC address of 6 bytes,
// with and without ":"), %C (class attribute), %I (id attribute), %V (vertical text). Numeric
// conversions and %c, %I and * take an int; %p takes a pointer and prints all of its digits.
// Returns the characters handed to the filter, or -1 once a write failed.
int html_fprintf(FILE *stream, const char *format, ...);
int html_vfprintf(FILE *stream, const char *format, va_list args);

// The filter: starts every opening tag on a new line indented by its depth and drops the line
// ends of the text. Returns c as 0-255, also when held back or dropped, or -1 when writing failed.
int html_putc(int c, FILE *stream);

// A line end, then two blanks per level.
void html_indent(FILE *stream, int level);

// Holds the stream's lock while it lives, so that the formatter's calls on that stream in
// between take it no more: for a writer of many calls. Process-wide, like the filter's state.
class HtmlStreamLock
{
public:
	explicit HtmlStreamLock(FILE *stream);
	~HtmlStreamLock();
	HtmlStreamLock(const HtmlStreamLock &) = delete;
	HtmlStreamLock &operator=(const HtmlStreamLock &) = delete;

private:
	FILE *stream_;
	FILE *before_; // the stream held before, if any
};

// The markup that a writer's formatter calls put out, kept the first time to be copied where it
// comes again: for a part of the report that repeats word for word (the neighbour table's header
// rows, label cells and empty cells). The copy is made only where the filter stands as it stood
// when the markup was kept, so that it is what the calls would write; elsewhere, and where there
// was no memory to keep it, the calls write. A failed write shows in the stream's error flag.
class HtmlRepeat
{
public:
	HtmlRepeat() = default;
	~HtmlRepeat();
	HtmlRepeat(const HtmlRepeat &) = delete;
	HtmlRepeat &operator=(const HtmlRepeat &) = delete;

	// What write(stream) writes, on stream.
	template <typename Write> void put(FILE *stream, Write &&write)
	{
		if (copied(stream))
			return;
		if (!kept_) {
			FILE *memory = startKeeping();
			if (memory) {
				write(memory);
				if (kept() && copied(stream))
					return;
			}
		}
		write(stream);
	}

	// The markup kept is let go: the next put keeps its writer's anew.
	void forget() { kept_ = false; }

private:
	bool copied(FILE *stream);
	FILE *startKeeping();
	bool kept();

	FILE *memory_ = nullptr; // where the markup is kept, open while this lives
	char *bytes_ = nullptr;
	size_t size_ = 0;
	bool kept_ = false;
	TagState fromState_ = TEXT;
	int fromDepth_ = 0;
	TagState toState_ = TEXT;
	int toDepth_ = 0;
};

// Hands text that came from outside (names from radio frames) to the filter with &, <, > and "
// as character references, so that it can add no markup; reads at most maxLen bytes of it.
// Returns the characters handed to the filter, or -1 once a write failed.
int html_puttext(FILE *stream, const char *text, size_t maxLen);

#endif
