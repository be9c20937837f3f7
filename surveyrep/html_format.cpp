// The markup formatter's directive walk and its entries.
#include "surveyrep/html_format.h"

#include "surveyrep/html_convert.h"
#include "surveyrep/html_format_cache.h"
#include "surveyrep/html_sink.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

TagState tag_state = TEXT;
int tag_depth = 0;

namespace
{

int overflow()
{
	errno = EOVERFLOW;
	return -1;
}

// The format from p on, count characters handed to the filter before it.
int walk(HtmlSink &sink, const char *p, va_list &args, int64_t count)
{
	for (;;) {
		const char *stop = sink.run(p, true);
		if (!stop)
			return -1;
		count += stop - p;
		if (count > INT_MAX)
			return overflow();
		if (*stop == '\0')
			return static_cast<int>(count);
		p = stop + 1;
		Directive d;
		if (!parseDirective(p, d))
			return static_cast<int>(count);
		takeStars(d, args);
		if (!convert(sink, d, *p++, args, count))
			return -1;
		if (count > INT_MAX)
			return overflow();
	}
}

// A text from outside the program's image where it passes the filter unchanged from state and
// fits before limit: copied at to, returning its end; otherwise null, with nothing written.
char *putPlainText(char *to, const char *limit, const char *text, TagState state)
{
	const bool *pass = PASS_TABLE.pass[0][state];
	size_t k = 0;
	while (pass[static_cast<unsigned char>(text[k])])
		k++;
	if (text[k] != '\0' || static_cast<size_t>(limit - to) < k)
		return nullptr;
	memcpy(to, text, k);
	return to + k;
}

// Whether the call's next arguments are the class texts fused from s on, which it takes. A
// fused piece names at least one.
__attribute__((always_inline)) inline bool takeFusedClasses(const CachedSegment *s, va_list &args)
{
	if (va_arg(args, const char *) != s->fusedClass)
		return false;
	for (size_t k = 1; k < s->fusedClasses; k++)
		if (va_arg(args, const char *) != s[k].fusedClass)
			return false;
	return true;
}

// The arguments as they were before takeFusedClasses.
void restoreArguments(va_list &args, va_list &before)
{
	va_end(args);
	va_copy(args, before);
}

// The format through its cached segments while they serve, then walked. While the segments
// serve, the cursor into the stream's buffer is kept in a local, which the characters written
// cannot alias; it is stored back before anything else writes. Out of line, so that a call
// served whole by walkCached sets up none of this.
__attribute__((noinline)) int walkSegments(HtmlSink &sink, CachedSegment *s, const char *format,
                                           va_list &args)
{
	char *to = sink.cursor();
	char *limit = sink.limit();
	CachedSegment *const first = s;
	int64_t count = 0;
	for (const char *p = format;; p += s->next, s++) {
		const size_t room = static_cast<size_t>(limit - to);
		bool fused = false;
		if (s->fusedClasses != 0 && room >= s->fusedLength + RUN_PADDING) {
			va_list before;
			va_copy(before, args);
			fused = takeFusedClasses(s, args);
			if (!fused)
				restoreArguments(args, before);
			va_end(before);
		}
		if (fused) {
			copyPadded(to, formatCache.outputOf(s->fused), s->fusedLength);
			to += s->fusedLength;
			count += s->fusedCount;
			p += s->fusedNext;
			s += s->fusedClasses;
		} else {
			const size_t length = s->outputLength;
			if (room < length + RUN_PADDING) {
				sink.cursor() = to;
				return walk(sink, p, args, count);
			}
			copyPadded(to, formatCache.outputOf(s->output), length);
			to += length;
			// The runs of a format that the cache keeps (255 characters at most) cannot
			// take count past INT_MAX, nor can a plain conversion: only a text or
			// convert() can.
			count += s->runLength;
		}
		const TagState end = s->end;
		const int endDepth = s->endDepth;
		const SegmentConversion how = s->how;
		sink.filter = Filter{end, endDepth};
		if (how == FORMAT_END) {
			sink.cursor() = to;
			if (!first->fuseTried)
				formatCache.fuse(first);
			return static_cast<int>(count);
		}
		if (how == CLASS_TEXT) {
			// Cells in a row name the same class: it is looked up once.
			const char *text = va_arg(args, const char *);
			const CachedSegment *c = text == s->lastClass
			                                 ? &formatCache.segment(s->lastClassSegment)
			                                 : nullptr;
			if (c && static_cast<size_t>(limit - to) >= c->outputLength + RUN_PADDING) {
				const TagState classEnd = c->end;
				const int classDepth = c->endDepth;
				const size_t classLength = c->outputLength;
				copyPadded(to, formatCache.outputOf(c->output), classLength);
				to += classLength;
				if (classEnd == end && classDepth == endDepth)
					continue;
				sink.filter = Filter{classEnd, classDepth};
			} else {
				sink.cursor() = to;
				c = putClassAttribute(sink, text);
				if (c)
					formatCache.noteClass(*s, text, c);
				to = sink.cursor();
				limit = sink.limit();
			}
		} else if (how != CONVERT && how != PLAIN_TEXT &&
		           static_cast<size_t>(limit - to) >= PLAIN_CONVERSION_ROOM) {
			char *const start = to;
			if (how == PLAIN_SIGNED) {
				const int v = va_arg(args, int);
				if (v < 0)
					*to++ = '-';
				to = putDecimal(to, v < 0 ? 0u - static_cast<unsigned>(v)
				                          : static_cast<unsigned>(v));
			} else if (how == PLAIN_UNSIGNED) {
				to = putDecimal(to, static_cast<unsigned>(va_arg(args, int)));
			} else if (how == PLAIN_MAC) {
				to = putMacAt(to, va_arg(args, const unsigned char *),
				              !s->directive.alternate);
			} else {
				// Uncounted, as a call of its own.
				to = putIdAt(to, va_arg(args, unsigned));
				continue;
			}
			count += to - start;
			continue;
		} else if (how == PLAIN_TEXT) {
			const char *text = va_arg(args, const char *);
			char *const plain =
			        constantText(text) ? nullptr : putPlainText(to, limit, text, end);
			if (plain) {
				count += plain - to;
				to = plain;
				if (count > INT_MAX)
					return overflow();
				continue;
			}
			sink.cursor() = to;
			const char *const stop = putText(sink, text);
			if (!stop)
				return -1;
			count += stop - text;
			to = sink.cursor();
			limit = sink.limit();
		} else {
			sink.cursor() = to;
			bool ok;
			if (s->directive.starWidth || s->directive.starPrecision) {
				Directive d = s->directive;
				takeStarsOf(d, args);
				ok = convert(sink, d, s->conversion, args, count);
			} else {
				ok = convert(sink, s->directive, s->conversion, args, count);
			}
			if (!ok)
				return -1;
			to = sink.cursor();
			limit = sink.limit();
		}
		if (count > INT_MAX)
			return overflow();
		if (sink.filter.state != end || sink.filter.depth != endDepth) {
			sink.cursor() = to;
			return walk(sink, p + s->next, args, count);
		}
	}
}

// The format from the cache. A format whose fused runs and classes are the whole call (the
// report's empty neighbour cell), or that has no directives, is kept apart from the segments'
// walk so that its call saves what that walk sets up. before is room for a copy of the arguments in
// the caller's frame, which has a stack guard already: a copy here would cost the call one of its
// own.
int walkCached(HtmlSink &sink, const char *format, va_list &args, va_list &before)
{
	CachedSegment *s = constantText(format)
	                           ? formatCache.find(format, sink.filter, CACHED_FORMAT)
	                           : nullptr;
	if (!s)
		return walk(sink, format, args, 0);
	const size_t length = s->fusedLength;
	if (s->fusedWhole && sink.room() >= length + RUN_PADDING) {
		va_copy(before, args);
		if (takeFusedClasses(s, args)) {
			va_end(before);
			copyPadded(sink.cursor(), formatCache.outputOf(s->fused), length);
			sink.cursor() += length;
			sink.filter = Filter{s->fusedEnd, s->fusedEndDepth};
			return s->fusedCount;
		}
		restoreArguments(args, before);
		va_end(before);
	}
	if (s->how == FORMAT_END && formatCache.emit(sink, *s))
		return s->runLength;
	return walkSegments(sink, s, format, args);
}

// The character reference that html_puttext writes for c, or null where c stands as it is.
constexpr const char *entityOf(char c)
{
	switch (c) {
	case '&':
		return "&amp;";
	case '<':
		return "&lt;";
	case '>':
		return "&gt;";
	case '"':
		return "&quot;";
	default:
		return nullptr;
	}
}

// Where html_puttext's plain runs stop: references, line ends and the end of the text.
struct PuttextStops {
	bool stop[256];
};

constexpr PuttextStops makePuttextStops()
{
	PuttextStops t{};
	for (int c = 0; c < 256; c++)
		t.stop[c] = c == 0 || c == '\n' || entityOf(static_cast<char>(c)) != nullptr;
	return t;
}

constexpr PuttextStops PUTTEXT_STOP_TABLE = makePuttextStops();
constexpr const bool *PUTTEXT_STOPS = PUTTEXT_STOP_TABLE.stop;

} // namespace

int html_vfprintf(FILE *stream, const char *format, va_list args)
{
	HtmlSink sink(stream);
	va_list walked, before;
	va_copy(walked, args);
	const int count = walkCached(sink, format, walked, before);
	va_end(walked);
	return count;
}

int html_fprintf(FILE *stream, const char *format, ...)
{
	va_list args, before;
	va_start(args, format);
	int count;
	{
		HtmlSink sink(stream);
		count = walkCached(sink, format, args, before);
	}
	va_end(args);
	return count;
}

int html_putc(int c, FILE *stream)
{
	const unsigned char ch = static_cast<unsigned char>(c);
	HtmlSink sink(stream);
	return sink.put(ch) ? ch : -1;
}

void html_indent(FILE *stream, int level)
{
	HtmlSink sink(stream);
	sink.indent(level);
}

int html_puttext(FILE *stream, const char *text, size_t maxLen)
{
	HtmlSink sink(stream);
	int64_t count = 0;
	for (size_t i = 0; i < maxLen && text[i];) {
		// A run without references and line ends passes the filter unchanged outside tags.
		size_t k = i;
		while (k < maxLen && !PUTTEXT_STOPS[static_cast<unsigned char>(text[k])])
			k++;
		if (k > i && !(sink.filter.state == TEXT ? sink.write(text + i, k - i)
		                                         : sink.text(text + i, k - i)))
			return -1;
		count += static_cast<int64_t>(k - i);
		if (k == maxLen || !text[k])
			break;
		const char *entity = entityOf(text[k]);
		const char *end = entity ? sink.run(entity, false) : text + k;
		if (!end || (!entity && !sink.put(static_cast<unsigned char>(text[k]))))
			return -1;
		count += entity ? end - entity : 1;
		if (count > INT_MAX)
			return overflow();
		i = k + 1;
	}
	return count > INT_MAX ? overflow() : static_cast<int>(count);
}

HtmlRepeat::~HtmlRepeat()
{
	if (memory_)
		fclose(memory_);
	free(bytes_);
}

bool HtmlRepeat::copied(FILE *stream)
{
	if (!kept_ || tag_state != fromState_ || tag_depth != fromDepth_)
		return false;
	HtmlSink sink(stream);
	sink.write(bytes_, size_);
	sink.filter = Filter{toState_, toDepth_};
	return true;
}

// One memory stream serves every markup kept: written again from its start, it holds as many
// bytes as were written since, once flushed.
FILE *HtmlRepeat::startKeeping()
{
	fromState_ = tag_state;
	fromDepth_ = tag_depth;
	if (memory_)
		rewind(memory_);
	else
		memory_ = open_memstream(&bytes_, &size_);
	return memory_;
}

// The filter goes back to where the calls started, so that the copy follows.
bool HtmlRepeat::kept()
{
	toState_ = tag_state;
	toDepth_ = tag_depth;
	tag_state = fromState_;
	tag_depth = fromDepth_;
	if (fflush(memory_) != 0 || ferror(memory_)) {
		fclose(memory_);
		memory_ = nullptr;
		free(bytes_);
		bytes_ = nullptr;
		return false;
	}
	kept_ = true;
	return true;
}
