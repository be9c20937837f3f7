// The formats' and constant texts' output as the filter writes it, kept by the text's address and
// the filter's state and depth where the call starts.
#include "surveyrep/html_format_cache.h"

#include <cstring>

FormatCache formatCache;

namespace
{

SegmentConversion segmentConversion(const Directive &d, char conversion, TagState at)
{
	if (d.starWidth || d.starPrecision)
		return CONVERT;
	if (conversion == 'C')
		return CLASS_TEXT;
	if (conversion == 's')
		return PLAIN_TEXT;
	if (at != TEXT && at != IN_TAG)
		return CONVERT;
	const bool bare =
	        !d.plus && !d.blank && d.width == 0 && d.precision == 0 && d.length != 'h';
	switch (conversion) {
	case 'd':
	case 'i':
		return bare ? PLAIN_SIGNED : CONVERT;
	case 'u':
		return bare ? PLAIN_UNSIGNED : CONVERT;
	case 'I':
		return PLAIN_ID;
	case 'm':
		return PLAIN_MAC;
	default:
		return CONVERT;
	}
}

} // namespace

// A text not kept yet: it takes the free slot that its probe ends at.
CachedSegment *FormatCache::add(const char *text, Filter filter, CachedKind kind)
{
	if (filter.depth < -FAR_DEPTH || filter.depth > FAR_DEPTH)
		return nullptr;
	if (!fits()) {
		// The segments of the format being written serve until its call ends.
		if (kind != CACHED_FORMAT)
			return nullptr;
		clear(); // a program with more texts than fit pays for this now and then
	}
	size_t slot = slotOf(text, filter, kind);
	while (entries_[slot].key)
		slot = (slot + 1) % ENTRIES;
	return take(entries_[slot], text, filter, kind);
}

bool FormatCache::fits() const
{
	return used_ < MAX_USED && outputUsed_ + MAX_OUTPUT <= POOL &&
	       segmentsUsed_ + MAX_TEXT + 1 <= SEGMENTS;
}

void FormatCache::clear()
{
	memset(entries_, 0, sizeof entries_);
	memset(last_, 0, sizeof last_);
	used_ = outputUsed_ = segmentsUsed_ = 0;
}

// Follows the filter over the text's runs, taking the filter after each directive to stand
// where it stood before it.
CachedSegment *FormatCache::take(Entry &e, const char *key, Filter filter, CachedKind kind)
{
	const size_t length = strnlen(key, MAX_TEXT + 1);
	if (length > MAX_TEXT)
		return nullptr;
	const bool format = kind == CACHED_FORMAT;
	char attribute[sizeof CLASS_OPEN + MAX_TEXT + 1];
	const char *text = key;
	if (kind == CACHED_CLASS) {
		memcpy(attribute, CLASS_OPEN, sizeof CLASS_OPEN - 1);
		memcpy(attribute + sizeof CLASS_OPEN - 1, key, length);
		memcpy(attribute + sizeof CLASS_OPEN - 1 + length, "\"", 2);
		text = attribute;
	}
	const size_t firstSegment = segmentsUsed_;
	const size_t firstOutput = outputUsed_;
	char *out = output_ + outputUsed_;
	char *const outEnd = output_ + firstOutput + MAX_OUTPUT;
	const auto emit = [&](char c) {
		if (out < outEnd)
			*out = c;
		out++;
	};
	Filter f = filter;
	for (const char *p = text;;) {
		CachedSegment &s = segments_[segmentsUsed_++];
		s = CachedSegment{};
		s.output = static_cast<uint16_t>(out - output_);
		const char *run = p;
		size_t handed = 0; // "%%" hands the filter one "%"
		for (; *p && !(format && *p == '%' && p[1] != '%'); p++, handed++) {
			if (format && *p == '%')
				p++;
			const unsigned char c = static_cast<unsigned char>(*p);
			const Step st = step(f, c);
			if (st.indent) {
				emit('\n');
				for (int i = 0; i < f.depth; i++) {
					emit(' ');
					emit(' ');
				}
			}
			if (st.held)
				emit('<');
			if (st.write)
				emit(static_cast<char>(c));
		}
		s.outputLength = static_cast<uint16_t>(out - output_ - s.output);
		s.end = f.state;
		s.endDepth = static_cast<int16_t>(f.depth);
		s.runLength = static_cast<uint16_t>(handed);
		if (f.depth != s.endDepth || out > outEnd) {
			// Too deep or too long to keep: nothing of it is.
			segmentsUsed_ = firstSegment;
			return nullptr;
		}
		if (*p == '\0')
			break;
		const char *q = p + 1;
		if (!parseDirective(q, s.directive))
			break;
		s.conversion = *q;
		s.how = segmentConversion(s.directive, *q, s.end);
		p = q + 1;
		s.next = static_cast<uint16_t>(p - run);
	}
	outputUsed_ = static_cast<size_t>(out - output_);
	e = Entry{key, tagOf(filter, kind), static_cast<uint32_t>(firstSegment)};
	last_[kind] = Last{key, filter, static_cast<uint32_t>(firstSegment)};
	used_++;
	return segments_ + firstSegment;
}

// A run of %C segments whose texts end where the next run starts is one piece of output, from
// the first run to the run after the last %C.
void FormatCache::fuse(CachedSegment *first)
{
	static_assert(MAX_TEXT / 2 < UINT8_MAX, "a kept format has fewer %C than that");
	first->fuseTried = true;
	for (CachedSegment *s = first;; s++) {
		size_t k = 0;
		size_t length = 0;
		for (;; k++) {
			const CachedSegment &run = s[k];
			length += run.outputLength;
			if (run.how != CLASS_TEXT || !run.lastClass)
				break;
			const CachedSegment &c = segments_[run.lastClassSegment];
			if (c.end != run.end || c.endDepth != run.endDepth)
				break;
			length += c.outputLength;
		}
		if (k > 0 && outputUsed_ + length <= POOL) {
			char *const out = output_ + outputUsed_;
			size_t at = 0;
			uint32_t count = 0;
			uint32_t next = 0;
			for (size_t m = 0; m <= k; m++) {
				CachedSegment &run = s[m];
				memcpy(out + at, output_ + run.output, run.outputLength);
				at += run.outputLength;
				count += run.runLength;
				if (m == k)
					break;
				const CachedSegment &c = segments_[run.lastClassSegment];
				memcpy(out + at, output_ + c.output, c.outputLength);
				at += c.outputLength;
				next += run.next;
				run.fusedClass = run.lastClass;
			}
			s->fused = static_cast<uint16_t>(outputUsed_);
			s->fusedLength = static_cast<uint16_t>(length);
			s->fusedCount = static_cast<uint16_t>(count);
			s->fusedNext = static_cast<uint16_t>(next);
			s->fusedClasses = static_cast<uint8_t>(k);
			s->fusedWhole = s[k].how == FORMAT_END;
			s->fusedEnd = s[k].end;
			s->fusedEndDepth = s[k].endDepth;
			outputUsed_ += length;
		}
		s += k;
		if (s->how == FORMAT_END)
			return;
	}
}
