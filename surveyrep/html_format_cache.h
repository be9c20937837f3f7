// The formats' and constant texts' output as the filter writes it, kept by the text's address and
// the filter's state and depth where the call starts: the report writes a hundred formats and
// class names, each of them thousands of times, at a few depths.
#ifndef SURVEYREP_HTML_FORMAT_CACHE_H
#define SURVEYREP_HTML_FORMAT_CACHE_H

#include "surveyrep/html_convert.h"
#include "surveyrep/html_filter.h"
#include "surveyrep/html_sink.h"

#include <cstddef>
#include <cstdint>

// A format is cut at its directives: each segment is a literal run as the filter writes it, line
// ends and indentation included, from the state and depth where the run is expected to start,
// then the directive after it. The first run starts where the call does; each later one where
// the run before it ends, as an argument without markup leaves the filter. A call whose filter
// stands elsewhere, or whose stream's buffer lacks the room, walks the rest itself.
// How the directive after a run is written. Most of the report's are plain: no stars, and for
// numbers no flags, width, precision or "h", after a run that ends in text or inside a tag, where
// their characters pass the filter as they are. Those go straight into the stream's buffer.
enum SegmentConversion : uint8_t {
	FORMAT_END,     // none: the format ends after the run
	CONVERT,        // through convert()
	CLASS_TEXT,     // %C: the report's most frequent directive
	PLAIN_SIGNED,   // %d, %i
	PLAIN_UNSIGNED, // %u
	PLAIN_ID,       // %I
	PLAIN_MAC,      // %m, %#m
	PLAIN_TEXT,     // %s
};

struct CachedSegment {
	TagState end;
	char conversion; // 0: the text ends after the run
	SegmentConversion how;
	const char *lastClass; // its text in the call before, and that text's segment
	uint32_t lastClassSegment;
	int16_t endDepth;
	uint16_t runLength; // characters the run hands the filter: "%%" hands one
	uint16_t next;      // characters from the run's start to the next segment's
	uint16_t output;    // the run's output, in the cache's pool
	uint16_t outputLength;
	// A fused piece from here: the runs of this segment and of the fusedClasses after it,
	// with each %C between them written for the class text fusedClass of its segment, as one
	// output. A call whose next arguments are those texts is served it in one piece and goes
	// on at the directive of the last of those segments, or ends there (fusedWhole). A format
	// fuses once, after its first call (fuseTried, on its first segment).
	const char *fusedClass;
	uint16_t fused;
	uint16_t fusedLength;
	uint16_t fusedCount; // characters that the fused runs hand the filter
	uint16_t fusedNext;  // format characters from this segment's start to that segment's
	uint8_t fusedClasses;
	bool fusedWhole;
	bool fuseTried; // of a format's first segment
	TagState fusedEnd;
	int16_t fusedEndDepth;
	Directive directive;
};

// What a kept text is read as: plain text, a format whose "%" starts directives, or the text of
// a class attribute, which %C writes as class="text".
enum CachedKind : uint32_t { CACHED_TEXT, CACHED_FORMAT, CACHED_CLASS };

// Copies n bytes of a run kept in the pool, in pieces of 64 (most runs at once): the pool is read
// this far past a run's output, and the destination written so.
constexpr size_t RUN_PADDING = 64;

inline void copyPadded(char *to, const char *from, size_t n)
{
	memcpy(to, from, RUN_PADDING);
	for (size_t i = RUN_PADDING; i < n; i += RUN_PADDING)
		memcpy(to + i, from + i, RUN_PADDING);
}

class FormatCache
{
public:
	const char *outputOf(uint16_t at) const { return output_ + at; }
	const CachedSegment &segment(uint32_t i) const { return segments_[i]; }

	// Fuses the runs of a format (first, its first segment) with the class texts that its
	// segments' %C wrote last, where those texts end where the runs after them start and the
	// pool has room.
	void fuse(CachedSegment *first);

	// Notes the segment that text was found as, for the next call's %C of segment s.
	void noteClass(CachedSegment &s, const char *text, const CachedSegment *found)
	{
		s.lastClass = text;
		s.lastClassSegment = static_cast<uint32_t>(found - segments_);
	}

	// The segments of text read as kind, for a call that starts at filter, cut now if need
	// be; null where the text is too long to keep. Kept by the text's address: for texts that
	// never change. Valid until the next find.
	CachedSegment *find(const char *text, Filter filter, CachedKind kind)
	{
		// Calls come in runs of one format, cell after cell.
		Last &last = last_[kind];
		if (text == last.key && filter.state == last.filter.state &&
		    filter.depth == last.filter.depth)
			return segments_ + last.segment;
		const uint32_t tag = tagOf(filter, kind);
		for (size_t slot = slotOf(text, filter, kind);; slot = (slot + 1) % ENTRIES) {
			const Entry &e = entries_[slot];
			if (!e.key)
				return add(text, filter, kind);
			if (e.key == text && e.tag == tag) {
				last = Last{text, filter, e.segment};
				return segments_ + e.segment;
			}
		}
	}

	// Writes the segment's run where the buffer has room for it all; false, with nothing
	// written, otherwise.
	bool emit(HtmlSink &sink, const CachedSegment &s) const
	{
		if (sink.room() < s.outputLength + RUN_PADDING)
			return false;
		copyPadded(sink.cursor(), output_ + s.output, s.outputLength);
		sink.cursor() += s.outputLength;
		sink.filter.state = s.end;
		sink.filter.depth = s.endDepth;
		return true;
	}

private:
	struct Entry {
		const char *key;
		uint32_t tag;     // the filter where the call starts, and the kind
		uint32_t segment; // its first segment
	};
	struct Last {
		const char *key;
		Filter filter;
		uint32_t segment;
	};

	static uint32_t tagOf(Filter filter, CachedKind kind)
	{
		return static_cast<uint32_t>(filter.depth) << 4 ^
		       static_cast<uint32_t>(filter.state) << 2 ^ kind;
	}

	static constexpr size_t ENTRIES = 1024;
	static constexpr int FAR_DEPTH = 4096; // depths kept apart in an entry's tag
	static constexpr size_t MAX_USED =
	        ENTRIES * 3 / 4; // so that a probe soon finds a free slot
	static constexpr size_t MAX_TEXT = 255;
	static constexpr size_t MAX_OUTPUT = 2048;
	static constexpr size_t POOL = 16384;
	static constexpr size_t SEGMENTS = 1024;

	static size_t slotOf(const char *text, Filter filter, CachedKind kind)
	{
		const uint32_t h = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text)) ^
		                   tagOf(filter, kind) << 16;
		static_assert(ENTRIES == 1u << 10, "the hash gives 10 bits");
		return (h * 0x9e3779b1u) >> 22;
	}

	CachedSegment *add(const char *text, Filter filter, CachedKind kind);
	bool fits() const;
	void clear();
	CachedSegment *take(Entry &e, const char *text, Filter filter, CachedKind kind);

	Entry entries_[ENTRIES] = {};
	Last last_[CACHED_CLASS + 1] = {}; // the entry found last, of each kind
	char output_[POOL + RUN_PADDING] = {};
	CachedSegment segments_[SEGMENTS];
	size_t used_ = 0;
	size_t outputUsed_ = 0;
	size_t segmentsUsed_ = 0;
};

// Process-wide, as the filter's state is.
extern FormatCache formatCache;

// From the linker: the program's image up to its first writable section.
extern "C" const char __executable_start[];
extern "C" const char __init_array_start[];

// Whether text lies in the program's read-only image, where it cannot change.
inline bool constantText(const char *text)
{
	const uintptr_t at = reinterpret_cast<uintptr_t>(text);
	return at >= reinterpret_cast<uintptr_t>(__executable_start) &&
	       at < reinterpret_cast<uintptr_t>(__init_array_start);
}

// A text argument through the sink up to its zero byte, from the cache where it is a constant;
// returns where it ended, or null when a write failed.
inline const char *putText(HtmlSink &sink, const char *text)
{
	if (constantText(text)) {
		const CachedSegment *s = formatCache.find(text, sink.filter, CACHED_TEXT);
		if (s && formatCache.emit(sink, *s))
			return text + s->runLength;
	}
	return sink.run(text, false);
}

// What html_fprintf(stream, "class=\"%s\"", text) writes, as a call of its own: uncounted,
// and its failure is its own. %C is the report's most frequent conversion. Returns the
// segment it was served from, if any.
inline const CachedSegment *putClassAttribute(HtmlSink &sink, const char *text)
{
	if (constantText(text)) {
		const CachedSegment *s = formatCache.find(text, sink.filter, CACHED_CLASS);
		if (s && formatCache.emit(sink, *s))
			return s;
	}
	static_cast<void>(sink.plain(CLASS_OPEN, sizeof CLASS_OPEN - 1) && putText(sink, text) &&
	                  sink.plain("\"", 1));
	return nullptr;
}

#endif
