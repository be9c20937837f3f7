// Printf-style writer of the report's markup, with the output filter that lays out its tags.
#include "surveyrep/html_format.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

TagState tag_state = TEXT;
int tag_depth = 0;

namespace
{

const char UPPER_DIGITS[] = "0123456789ABCDEF";
const char LOWER_DIGITS[] = "0123456789abcdef";
const char VERT_OPEN[] = "<span class=\"vert\">";
const char VERT_CLOSE[] = "</span>";
const char VERT_BLANK[] = "&nbsp;";
const char CLASS_OPEN[] = "class=\"";
const char ID_OPEN[] = "id=\"I";
const char ATTR_CLOSE[] = "\"";
const int MAC_LEN = 6;
// Holds the longest number: 32 binary digits of an int, 16 hexadecimal digits of a pointer.
const int DIGIT_BUFFER = 40;

const size_t CALL_BUFFER = 4096;
const int REPEAT_CHUNK = 64;
// Numbers whose fill and digits fit this go to the filter as one text.
const int SHORT_NUMBER = 64;
const char BLANKS[] = "                                                                ";

struct Filter {
	TagState state;
	int depth;
};

// What the filter does with one character, besides changing its state.
struct Step {
	bool indent;  // a line end and the indentation of the new depth go first
	bool held;    // then the "<" held back since the tag began
	bool write;   // then the character itself
	bool watched; // and whether a failure to write it fails the call
};

// The filter's one state machine.
constexpr Step step(Filter &f, unsigned char c)
{
	switch (f.state) {
	case TEXT:
		if (c == '\n')
			return {false, false, false, false};
		if (c == '<') {
			f.state = TAG_OPEN;
			return {false, false, false, false};
		}
		return {false, false, true, true};
	case TAG_OPEN:
		f.state = IN_TAG;
		if (c == '/') {
			f.depth--;
			return {false, true, true, true};
		}
		f.depth++;
		return {true, true, true, true};
	case IN_TAG:
		if (c == '>')
			f.state = TEXT;
		else if (c == '/')
			f.state = TAG_SLASH;
		return {false, false, true, true};
	case TAG_SLASH:
		if (c == '>') {
			f.depth--;
			f.state = TEXT;
			return {false, false, true, false};
		}
		f.state = IN_TAG;
		return {false, false, true, true};
	}
	return {};
}

// Characters that the filter writes as they are in a state and that leave it in that state;
// a format's runs stop at "%" too, and every run at the end of its text.
struct PassTable {
	bool pass[2][4][256];
};

constexpr PassTable makePassTable()
{
	PassTable t{};
	for (int state = TEXT; state <= TAG_SLASH; state++) {
		for (int c = 1; c < 256; c++) {
			Filter f{static_cast<TagState>(state), 0};
			const Step s = step(f, static_cast<unsigned char>(c));
			const bool plain = f.state == state && f.depth == 0 && !s.indent &&
			                   !s.held && s.write && s.watched;
			t.pass[0][state][c] = plain;
			t.pass[1][state][c] = plain && c != '%';
		}
	}
	return t;
}

constexpr PassTable PASS_TABLE = makePassTable();

// The filtered form of the literal runs of formats, by where a run starts and the filter's state
// there: the report uses a few hundred formats, so after their first use their text is copied,
// not filtered. A run is used only while its text still reads as when it was taken, since a
// format need not be a constant. Process-wide, as the filter's state is.
class RunCache
{
public:
	static const int16_t NO_INDENT = INT16_MIN;

	// Output bytes, then a line end and the indentation of the run's starting depth plus
	// indent.
	struct Piece {
		uint16_t length;
		int16_t indent;
	};

	struct Entry {
		const char *key;
		TagState state;
		TagState endState;
		int depthChange;
		uint16_t length; // characters of the format, up to its "%" or end
		char stop;       // "%" or the end
		uint32_t source; // a copy of the run in sources_
		uint32_t output; // in output_
		uint32_t firstPiece;
		uint16_t pieces;
	};

	const char *output(const Entry &e) const { return output_ + e.output; }
	const Piece *pieces(const Entry &e) const { return pieces_ + e.firstPiece; }

	// The entry of the run that starts at text in state, taken now if need be; null where the
	// run is too long to keep.
	const Entry *get(const char *text, TagState state)
	{
		// Full: start afresh, which a program with more formats than fit pays for now and
		// then; the report never does.
		if (entriesUsed_ >= MAX_ENTRIES_USED || sourceUsed_ + MAX_RUN > POOL ||
		    outputUsed_ + 2 * MAX_RUN > POOL || piecesUsed_ + MAX_RUN + 1 > PIECES)
			clear();
		size_t slot = hash(text, state);
		for (size_t probes = 0; probes < ENTRIES; probes++, slot = (slot + 1) % ENTRIES) {
			Entry &e = entries_[slot];
			if (!e.key)
				return entriesUsed_ < MAX_ENTRIES_USED ? take(e, text, state)
				                                       : nullptr;
			if (e.key == text && e.state == state)
				return stillReads(e, text) ? &e : take(e, text, state);
		}
		return nullptr;
	}

private:
	// The report of a full survey keeps about 150 runs.
	static const size_t ENTRIES = 512;
	static const size_t MAX_ENTRIES_USED =
	        ENTRIES * 3 / 4; // so that a miss soon finds a free slot
	static const size_t MAX_RUN = 255;
	static const size_t POOL = 8192;
	static const size_t PIECES = 1024;

	static size_t hash(const char *text, TagState state)
	{
		const uint64_t h = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(text)) ^
		                    static_cast<uint64_t>(state)) *
		                   0x9e3779b97f4a7c15ull;
		return static_cast<size_t>(h >> 40) % ENTRIES;
	}

	void clear()
	{
		memset(entries_, 0, sizeof entries_);
		entriesUsed_ = sourceUsed_ = outputUsed_ = piecesUsed_ = 0;
	}

	bool stillReads(const Entry &e, const char *text) const
	{
		return strncmp(text, sources_ + e.source, e.length) == 0 &&
		       text[e.length] == e.stop;
	}

	// Follows the filter over the run from depth 0, as BufferSink::put would.
	const Entry *take(Entry &e, const char *text, TagState state)
	{
		size_t length = 0;
		while (text[length] && text[length] != '%')
			if (++length > MAX_RUN)
				return nullptr;
		Entry taken{};
		taken.key = text;
		taken.state = state;
		taken.length = static_cast<uint16_t>(length);
		taken.stop = text[length];
		taken.source = static_cast<uint32_t>(sourceUsed_);
		taken.output = static_cast<uint32_t>(outputUsed_);
		taken.firstPiece = static_cast<uint32_t>(piecesUsed_);
		memcpy(sources_ + sourceUsed_, text, length);
		sourceUsed_ += length;

		Filter f{state, 0};
		Piece piece{0, NO_INDENT};
		for (size_t i = 0; i < length; i++) {
			const unsigned char c = static_cast<unsigned char>(text[i]);
			const Step s = step(f, c);
			if (s.indent) {
				piece.indent = static_cast<int16_t>(f.depth);
				pieces_[piecesUsed_++] = piece;
				taken.pieces++;
				piece = {0, NO_INDENT};
			}
			if (s.held) {
				output_[outputUsed_++] = '<';
				piece.length++;
			}
			if (s.write) {
				output_[outputUsed_++] = static_cast<char>(c);
				piece.length++;
			}
		}
		pieces_[piecesUsed_++] = piece;
		taken.pieces++;
		if (!e.key)
			entriesUsed_++;
		taken.endState = f.state;
		taken.depthChange = f.depth;
		e = taken;
		return &e;
	}

	Entry entries_[ENTRIES] = {};
	char sources_[POOL];
	char output_[POOL];
	Piece pieces_[PIECES];
	size_t sourceUsed_ = 0;
	size_t outputUsed_ = 0;
	size_t piecesUsed_ = 0;
	size_t entriesUsed_ = 0;
};

RunCache runCache;

// Where the characters of one call go. Both sinks follow the filter through step(); they differ
// in how they write.
//
// BufferSink gathers the call's output and hands it to the stream in large writes. A write
// that the stream does not take whole breaks the sink: the call is then run again through
// ExactSink from the same start, which writes the rest one character at a time and stops as the
// filter's rules say.
class BufferSink
{
public:
	BufferSink(FILE *stream, Filter f) : filter(f), stream_(stream) {}

	bool put(unsigned char c)
	{
		const Step s = step(filter, c);
		if (s.indent)
			indent(filter.depth);
		if (s.held)
			emit('<');
		if (s.write)
			emit(static_cast<char>(c));
		return !broken_;
	}

	// Takes the characters of text up to its end or, for a format, its first "%"; returns
	// where it stopped, or null once broken. Most of the report is runs that pass unchanged.
	const char *run(const char *text, bool format, int &count)
	{
		for (;;) {
			const bool *pass = PASS_TABLE.pass[format][filter.state];
			char *out = buffer_ + length_;
			const size_t room = CALL_BUFFER - length_;
			size_t k = 0;
			unsigned char ch = 0;
			while (k < room && pass[ch = static_cast<unsigned char>(text[k])]) {
				out[k] = static_cast<char>(ch);
				k++;
			}
			length_ += k;
			text += k;
			count += static_cast<int>(k);
			if (k == room) {
				if (!flush())
					return nullptr;
				continue;
			}
			if (ch == 0 || (format && ch == '%'))
				return text;
			if (!put(ch))
				return nullptr;
			text++;
			count++;
		}
	}

	// A format's literal run, from the cache where it can.
	const char *formatRun(const char *text, int &count)
	{
		const RunCache::Entry *e = runCache.get(text, filter.state);
		if (!e)
			return run(text, true, count);
		const char *output = runCache.output(*e);
		const RunCache::Piece *pieces = runCache.pieces(*e);
		const int depth = filter.depth;
		for (uint16_t i = 0; i < e->pieces; i++) {
			append(output, pieces[i].length);
			output += pieces[i].length;
			if (pieces[i].indent != RunCache::NO_INDENT)
				indent(depth + pieces[i].indent);
		}
		filter.state = e->endState;
		filter.depth = depth + e->depthChange;
		count += e->length;
		return broken_ ? nullptr : text + e->length;
	}

	void indent(int level)
	{
		emit('\n');
		for (size_t left = level > 0 ? 2 * static_cast<size_t>(level) : 0; left > 0;) {
			const size_t part = left < sizeof(BLANKS) - 1 ? left : sizeof(BLANKS) - 1;
			append(BLANKS, part);
			left -= part;
		}
	}

	void beginNested() {}
	bool endNested() { return !broken_; }

	// Before %n stores a count: what came before it must be in the stream, since a refusal
	// there would leave the count unstored.
	bool flushBeforeCount() { return flush(); }

	bool flush()
	{
		if (broken_ || length_ == 0)
			return !broken_;
		const size_t taken = fwrite_unlocked(buffer_, 1, length_, stream_);
		if (taken == length_ && !ferror_unlocked(stream_)) {
			written_ += length_;
			length_ = 0;
			return true;
		}
		// An unbuffered stream whose write refused everything may report more than it took;
		// its error flag tells.
		broken_ = true;
		written_ += taken < length_ ? taken : 0;
		return false;
	}

	bool broken() const { return broken_; }
	// The output of the call that the stream has taken.
	size_t written() const { return written_; }

	Filter filter;

private:
	void emit(char c)
	{
		if (length_ == CALL_BUFFER && !flush())
			return;
		buffer_[length_++] = c;
	}

	void append(const char *data, size_t n)
	{
		while (n > 0 && !broken_) {
			if (length_ == CALL_BUFFER && !flush())
				return;
			const size_t part = n < CALL_BUFFER - length_ ? n : CALL_BUFFER - length_;
			memcpy(buffer_ + length_, data, part);
			length_ += part;
			data += part;
			n -= part;
		}
	}

	FILE *stream_;
	bool broken_ = false;
	size_t written_ = 0;
	size_t length_ = 0;
	char buffer_[CALL_BUFFER];
};

// Writes every character as the filter's rules say: the first `skip` characters of the output
// are already in the stream and only followed; a failed watched write fails the call, or only
// the nested call that made it.
class ExactSink
{
public:
	ExactSink(FILE *stream, Filter f, size_t skip) : filter(f), stream_(stream), skip_(skip) {}

	bool put(unsigned char c)
	{
		if (failed_)
			return false;
		const Step s = step(filter, c);
		if (s.indent)
			indent(filter.depth);
		if (s.held)
			write('<');
		if (s.write && !write(static_cast<char>(c)) && s.watched)
			failed_ = true;
		return !failed_;
	}

	const char *run(const char *text, bool format, int &count)
	{
		for (; *text && !(format && *text == '%'); text++) {
			if (!put(static_cast<unsigned char>(*text)))
				return nullptr;
			count++;
		}
		return text;
	}

	void indent(int level)
	{
		write('\n');
		for (int i = 0; i < level; i++) {
			write(' ');
			write(' ');
		}
	}

	const char *formatRun(const char *text, int &count) { return run(text, true, count); }

	// A nested call fails on its own: its failure ends it, not the call around it.
	void beginNested() { outerFailed_ = failed_; }
	bool endNested()
	{
		failed_ = outerFailed_;
		return !failed_;
	}

	bool flushBeforeCount() { return !failed_; }

	Filter filter;

private:
	bool write(char c)
	{
		if (skip_ > 0) {
			skip_--;
			return true;
		}
		return putc_unlocked(c, stream_) != EOF;
	}

	FILE *stream_;
	size_t skip_;
	bool failed_ = false;
	bool outerFailed_ = false;
};

// The characters of one call, counted as they reach the filter.
template <class Sink> struct Output {
	Sink &sink;
	int count;

	bool put(int c)
	{
		if (!sink.put(static_cast<unsigned char>(c)))
			return false;
		count++;
		return true;
	}

	// Up to the end of text or, for a format, its first "%"; returns where it stopped, or null
	// when a write failed.
	const char *run(const char *text, bool format) { return sink.run(text, format, count); }

	bool puts(const char *text) { return run(text, false) != nullptr; }

	// Runs of the same character go as texts, like numbers and addresses: the filter takes
	// a text's plain characters at once.
	bool repeat(char c, int times)
	{
		if (times <= 0)
			return true;
		char chunk[REPEAT_CHUNK + 1];
		memset(chunk, c, REPEAT_CHUNK);
		for (; times > 0; times -= REPEAT_CHUNK) {
			chunk[times < REPEAT_CHUNK ? times : REPEAT_CHUNK] = 0;
			if (!puts(chunk))
				return false;
		}
		return true;
	}
};

struct Directive {
	bool leftAlign = false;
	bool plus = false;
	bool blank = false;
	bool alternate = false;
	char fill = ' ';
	int width = 0;
	int precision = 0;
	char length = 0;
};

// Least significant first, at least one. With the base known here the divisions become cheap
// multiplications, and an int needs no 64-bit arithmetic: ids make up much of the report.
template <unsigned Base> int toDigits(uintmax_t value, const char *digitSet, char *digits)
{
	int n = 0;
	if (value <= UINT32_MAX) {
		uint32_t rest = static_cast<uint32_t>(value);
		do {
			digits[n++] = digitSet[rest % Base];
			rest /= Base;
		} while (rest != 0);
		return n;
	}
	do {
		digits[n++] = digitSet[value % Base];
		value /= Base;
	} while (value != 0);
	return n;
}

template <class Sink>
bool putNumber(Output<Sink> &out, const Directive &d, char conversion, va_list &args)
{
	unsigned base = 10;
	const char *digitSet = UPPER_DIGITS;
	const char *prefix = "";
	bool alternate = d.alternate;
	bool isSigned = false;
	bool hasSign = false;
	uintmax_t value;

	switch (conversion) {
	case 'd':
	case 'i':
		isSigned = true;
		hasSign = true;
		break;
	case 'u':
		hasSign = true;
		break;
	case 'o':
		base = 8;
		prefix = "0";
		break;
	case 'x':
	case 'p':
		base = 16;
		digitSet = LOWER_DIGITS;
		prefix = "0x";
		break;
	case 'X':
		base = 16;
		prefix = "0X";
		break;
	default: // 'b'
		base = 2;
		break;
	}

	bool negative = false;
	if (conversion == 'p') {
		value = reinterpret_cast<uintptr_t>(va_arg(args, void *));
		alternate = true;
	} else {
		const int arg = va_arg(args, int);
		if (isSigned) {
			const int v = d.length == 'h' ? static_cast<int16_t>(arg) : arg;
			negative = v < 0;
			value = negative ? 0 - static_cast<uintmax_t>(v)
			                 : static_cast<uintmax_t>(v);
		} else {
			const unsigned v = static_cast<unsigned>(arg);
			value = d.length == 'h' ? (v & 0xffffu) : v;
		}
	}

	char digits[DIGIT_BUFFER];
	int ndigits;
	switch (base) {
	case 10:
		ndigits = toDigits<10>(value, digitSet, digits);
		break;
	case 16:
		ndigits = toDigits<16>(value, digitSet, digits);
		break;
	case 8:
		ndigits = toDigits<8>(value, digitSet, digits);
		break;
	default:
		ndigits = toDigits<2>(value, digitSet, digits);
		break;
	}

	char sign = 0;
	if (hasSign) {
		if (negative)
			sign = '-';
		else if (d.plus)
			sign = '+';
		else if (d.blank)
			sign = ' ';
	}
	if (!alternate || value == 0)
		prefix = "";

	int length = ndigits + (sign ? 1 : 0) + static_cast<int>(strlen(prefix));
	int zeros = 0;
	if (d.precision > length) {
		zeros = d.precision - length;
		length = d.precision;
	}
	const int fill = d.width > length ? d.width - length : 0;

	// Fill, sign, prefix, zeros and digits, as one text where they are short.
	char text[SHORT_NUMBER + 1];
	if (fill + length > SHORT_NUMBER) {
		char number[DIGIT_BUFFER + 1];
		int n = 0;
		while (ndigits > 0)
			number[n++] = digits[--ndigits];
		number[n] = 0;
		char head[4] = {sign, 0};
		strcat(head, prefix);
		if (!d.leftAlign && !out.repeat(d.fill, fill))
			return false;
		if (!out.puts(head) || !out.repeat('0', zeros) || !out.puts(number))
			return false;
		return !d.leftAlign || out.repeat(d.fill, fill);
	}
	char *p = text;
	if (!d.leftAlign)
		p = static_cast<char *>(memset(p, d.fill, fill)) + fill;
	if (sign)
		*p++ = sign;
	while (*prefix)
		*p++ = *prefix++;
	p = static_cast<char *>(memset(p, '0', zeros)) + zeros;
	while (ndigits > 0)
		*p++ = digits[--ndigits];
	if (d.leftAlign)
		p = static_cast<char *>(memset(p, d.fill, fill)) + fill;
	*p = 0;
	return out.puts(text);
}

template <class Sink> bool putMac(Output<Sink> &out, const unsigned char *mac, bool separators)
{
	char text[3 * MAC_LEN];
	char *p = text;
	for (int i = 0; i < MAC_LEN; i++) {
		if (i > 0 && separators)
			*p++ = ':';
		*p++ = UPPER_DIGITS[mac[i] >> 4];
		*p++ = UPPER_DIGITS[mac[i] & 0xf];
	}
	*p = 0;
	return out.puts(text);
}

template <class Sink> bool putVertical(Output<Sink> &out, const char *text)
{
	for (; *text; text++) {
		if (!out.puts(VERT_OPEN))
			return false;
		if (!(*text == ' ' ? out.puts(VERT_BLANK) : out.put(*text)))
			return false;
		if (!out.puts(VERT_CLOSE))
			return false;
	}
	return true;
}

// What html_fprintf(stream, "<open>%s\"", text) writes as a call of its own: uncounted, and
// its failure is its own.
template <class Sink> bool putNested(Sink &sink, const char *open, const char *text)
{
	Output<Sink> nested{sink, 0};
	sink.beginNested();
	(void)(nested.puts(open) && nested.puts(text) && nested.puts(ATTR_CLOSE));
	return sink.endNested();
}

// Decimal digits, saturating rather than overflowing.
int readNumber(const char *&p)
{
	int n = 0;
	for (; *p >= '0' && *p <= '9'; p++)
		n = n > (INT_MAX - (*p - '0')) / 10 ? INT_MAX : n * 10 + (*p - '0');
	return n;
}

template <class Sink> int formatWalk(Sink &sink, const char *format, va_list &args)
{
	Output<Sink> out{sink, 0};
	const char *p = format;
	while (*p) {
		if (*p != '%') {
			p = sink.formatRun(p, out.count);
			if (!p)
				return -1;
			continue;
		}
		p++;

		Directive d;
		for (;; p++) {
			if (*p == '-')
				d.leftAlign = true;
			else if (*p == '+')
				d.plus = true;
			else if (*p == ' ')
				d.blank = true;
			else if (*p == '#')
				d.alternate = true;
			else if (*p == '0')
				d.fill = '0';
			else
				break;
		}
		if (*p == '*') {
			// As in C: a negative width aligns left by its size.
			const int width = va_arg(args, int);
			if (width < 0) {
				d.leftAlign = true;
				d.width = width == INT_MIN ? INT_MAX : -width;
			} else {
				d.width = width;
			}
			p++;
		} else {
			d.width = readNumber(p);
		}
		if (*p == '.') {
			p++;
			if (*p == '*') {
				d.precision = va_arg(args, int);
				p++;
			} else {
				d.precision = readNumber(p);
			}
		}
		if (*p == 'h' || *p == 'l' || *p == 'L')
			d.length = *p++;
		if (!*p)
			return out.count;

		const char conversion = *p++;
		bool ok = true;
		switch (conversion) {
		case 'd':
		case 'i':
		case 'u':
		case 'o':
		case 'x':
		case 'X':
		case 'b':
		case 'p':
			ok = putNumber(out, d, conversion, args);
			break;
		case 'c':
			ok = out.put(static_cast<unsigned char>(va_arg(args, int)));
			break;
		case 's':
			ok = out.puts(va_arg(args, const char *));
			break;
		case 'q':
			ok = out.put('"') && out.puts(va_arg(args, const char *)) && out.put('"');
			break;
		case 'm':
			ok = putMac(out, va_arg(args, const unsigned char *), !d.alternate);
			break;
		case 'C':
			ok = putNested(sink, CLASS_OPEN, va_arg(args, const char *));
			break;
		case 'I': {
			char digits[DIGIT_BUFFER];
			int n = toDigits<10>(va_arg(args, unsigned), UPPER_DIGITS, digits);
			char number[DIGIT_BUFFER + 1];
			int k = 0;
			while (n > 0)
				number[k++] = digits[--n];
			number[k] = 0;
			ok = putNested(sink, ID_OPEN, number);
			break;
		}
		case 'V':
			ok = putVertical(out, va_arg(args, const char *));
			break;
		case 'n': {
			int *stored = va_arg(args, int *);
			ok = sink.flushBeforeCount();
			if (ok)
				*stored = out.count;
			break;
		}
		default: // '%' itself, and any unknown character, stand as text
			ok = out.put(conversion);
			break;
		}
		if (!ok)
			return -1;
	}
	return out.count;
}

// Runs one call of the formatter, `body`(sink) giving its result, with the stream locked: fast
// through a buffer and, when the stream refuses a write, again from the same start with every
// character written by itself from the first the stream did not take.
template <class Body> int runCall(FILE *stream, Body body)
{
	flockfile(stream);
	const Filter start{tag_state, tag_depth};
	int result;
	Filter end = start;
	// A stream already in error says nothing of new failures: only single writes tell.
	bool exact = ferror_unlocked(stream) != 0;
	size_t written = 0;
	if (!exact) {
		BufferSink sink(stream, start);
		result = body(sink);
		exact = !sink.flush() || sink.broken();
		written = sink.written();
		end = sink.filter;
	}
	if (exact) {
		ExactSink sink(stream, start, written);
		result = body(sink);
		end = sink.filter;
	}
	tag_state = end.state;
	tag_depth = end.depth;
	funlockfile(stream);
	return result;
}

} // namespace

int html_vfprintf(FILE *stream, const char *format, va_list args)
{
	return runCall(stream, [&](auto &sink) {
		va_list walk;
		va_copy(walk, args);
		const int count = formatWalk(sink, format, walk);
		va_end(walk);
		return count;
	});
}

int html_fprintf(FILE *stream, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	const int count = html_vfprintf(stream, format, args);
	va_end(args);
	return count;
}

int html_putc(int c, FILE *stream)
{
	const unsigned char ch = static_cast<unsigned char>(c);
	return runCall(stream, [ch](auto &sink) { return sink.put(ch) ? ch : -1; });
}

void html_indent(FILE *stream, int level)
{
	runCall(stream, [level](auto &sink) {
		sink.indent(level);
		return 0;
	});
}

int html_puttext(FILE *stream, const char *text, size_t maxLen)
{
	return runCall(stream, [text, maxLen](auto &sink) {
		Output<std::remove_reference_t<decltype(sink)>> out{sink, 0};
		bool ok = true;
		for (size_t i = 0; ok && i < maxLen && text[i]; i++) {
			switch (text[i]) {
			case '&':
				ok = out.puts("&amp;");
				break;
			case '<':
				ok = out.puts("&lt;");
				break;
			case '>':
				ok = out.puts("&gt;");
				break;
			case '"':
				ok = out.puts("&quot;");
				break;
			default:
				ok = out.put(text[i]);
				break;
			}
		}
		return ok ? out.count : -1;
	});
}
