// The markup formatter's directive walk and its entries.
#include "surveyrep/html_format.h"

#include "surveyrep/html_convert.h"
#include "surveyrep/html_format_cache.h"
#include "surveyrep/html_sink.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>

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

// The format through its cached segments while they serve, then walked.
int walkCached(HtmlSink &sink, const char *format, va_list &args)
{
	CachedSegment *s = constantText(format)
	                           ? formatCache.find(format, sink.filter, CACHED_FORMAT)
	                           : nullptr;
	if (!s)
		return walk(sink, format, args, 0);
	CachedSegment *const first = s;
	if (first->fusedClass) {
		va_list peek;
		va_copy(peek, args);
		const bool fused = formatCache.emitFused(sink, *first, va_arg(peek, const char *));
		va_end(peek);
		if (fused) {
			static_cast<void>(va_arg(args, const char *));
			return first->runLength + first[1].runLength;
		}
	}
	int64_t count = 0;
	const CachedSegment *served = nullptr; // the class of the call's one %C, if cached
	const char *classText = nullptr;
	for (const char *p = format;; p += s->next, s++) {
		if (!formatCache.emit(sink, *s))
			return walk(sink, p, args, count);
		count += s->runLength;
		if (count > INT_MAX)
			return overflow();
		if (s->classText) {
			// Cells in a row name the same class: it is looked up once.
			classText = va_arg(args, const char *);
			served = formatCache.emitLastClass(sink, *s, classText);
			if (!served) {
				served = putClassAttribute(sink, classText);
				if (served)
					formatCache.noteClass(*s, classText, served);
			}
		} else if (!s->conversion) {
			// The call of a format of one %C, served from the cache whole.
			if (s == first + 1 && first->classText && served && !first->fusedClass)
				formatCache.fuse(*first, *served, classText);
			return static_cast<int>(count);
		} else {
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
			if (count > INT_MAX)
				return overflow();
		}
		if (sink.filter.state != s->end || sink.filter.depth != s->endDepth)
			return walk(sink, p + s->next, args, count);
	}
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
	va_list walked;
	va_copy(walked, args);
	const int count = walkCached(sink, format, walked);
	va_end(walked);
	return count;
}

int html_fprintf(FILE *stream, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	int count;
	{
		HtmlSink sink(stream);
		count = walkCached(sink, format, args);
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
