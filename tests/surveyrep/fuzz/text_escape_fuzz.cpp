// libFuzzer target: properties of the escaping rule for texts from the air, checked on every input.
//
// Input: a bound byte, then the bytes of a record from the text's field on. The field is the first
// bound bytes (255: no bound, the text ends at its zero byte, as the network name does); the bytes
// after it stand for the record's next fields, which the rule must never read as the text's rest.
//
// Checked: the printable form holds only allowed bytes (printable ASCII but the backslash, \x and
// two lower-case hex digits, and whole sequences of shown code points); it escapes no more than it
// must (no printable ASCII byte but the backslash, no shown sequence within a run of escapes);
// undoing its escapes gives the text back; the buffer form, the sink form and the stream form give
// the same bytes; and a sink that stops takes a prefix of them and stops the walk.
#include "surveyrep/hidden_code_points.h"
#include "surveyrep/text_escape.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr uint8_t NO_BOUND = 255;
constexpr size_t FIELD_OFFSET = 8;
constexpr char FIELD_BEFORE = '\x80'; // a byte the rule must never let stand

[[noreturn]] void fail(const char *what, const std::string &text, const std::string &shown)
{
	fprintf(stderr, "text_escape_fuzz: %s\n  text (%zu bytes):", what, text.size());
	for (unsigned char c : text)
		fprintf(stderr, " %02x", c);
	fprintf(stderr, "\n  shown: \"%s\"\n", shown.c_str());
	abort();
}

int hexValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	return -1; // upper case is not the rule's
}

bool hidden(uint32_t cp)
{
	for (const CodePointRange &range : HIDDEN_CODE_POINTS)
		if (cp >= range.first && cp <= range.last)
			return true;
	return false;
}

// The length of a well-formed sequence of a shown code point at s[0..len), else 0.
size_t shownSequence(const unsigned char *s, size_t len)
{
	size_t n;
	uint32_t cp, min;
	if (s[0] >= 0xc2 && s[0] <= 0xdf) {
		n = 2, cp = s[0] & 0x1f, min = 0x80;
	} else if (s[0] >= 0xe0 && s[0] <= 0xef) {
		n = 3, cp = s[0] & 0x0f, min = 0x800;
	} else if (s[0] >= 0xf0 && s[0] <= 0xf4) {
		n = 4, cp = s[0] & 0x07, min = 0x10000;
	} else {
		return 0;
	}
	if (n > len)
		return 0;
	for (size_t i = 1; i < n; i++) {
		if ((s[i] & 0xc0) != 0x80)
			return 0;
		cp = cp << 6 | (s[i] & 0x3f);
	}
	const bool shown = cp >= min && cp >= 0xa0 && cp <= 0x10ffff &&
	                   !(cp >= 0xd800 && cp <= 0xdfff) && !hidden(cp);
	return shown ? n : 0;
}

// A run of escaped bytes holds no shown sequence: the rule would have let it stand.
void checkEscapedRun(const std::string &run, const std::string &text, const std::string &shown)
{
	const unsigned char *r = reinterpret_cast<const unsigned char *>(run.data());
	for (size_t j = 0; j < run.size(); j++)
		if (shownSequence(r + j, run.size() - j) > 0)
			fail("a shown sequence escaped", text, shown);
}

// Checks that shown holds allowed bytes only and escapes no more than it must, and returns it with
// its escapes undone.
std::string unescape(const std::string &text, const std::string &shown)
{
	std::string back, run;
	const unsigned char *s = reinterpret_cast<const unsigned char *>(shown.data());
	for (size_t i = 0; i < shown.size();) {
		if (s[i] != '\\') {
			checkEscapedRun(run, text, shown);
			run.clear();
		}
		if (s[i] == '\\') {
			if (i + 3 >= shown.size() || shown[i + 1] != 'x' ||
			    hexValue(shown[i + 2]) < 0 || hexValue(shown[i + 3]) < 0)
				fail("a backslash that starts no \\xhh escape", text, shown);
			const char byte = static_cast<char>(hexValue(shown[i + 2]) << 4 |
			                                    hexValue(shown[i + 3]));
			if (byte >= 0x20 && byte < 0x7f && byte != '\\')
				fail("a printable ASCII byte escaped", text, shown);
			back += byte;
			run += byte;
			i += 4;
		} else if (s[i] >= 0x20 && s[i] < 0x7f) {
			back += shown[i++];
		} else {
			const size_t n = shownSequence(s + i, shown.size() - i);
			if (n == 0)
				fail("a byte that the rule does not let stand", text, shown);
			back.append(shown, i, n);
			i += n;
		}
	}
	checkEscapedRun(run, text, shown);
	return back;
}

struct Pieces {
	std::string bytes;
	size_t calls;
	size_t stopAfter; // the call that answers false
};

bool gather(void *context, const char *piece, size_t len)
{
	Pieces *p = static_cast<Pieces *>(context);
	p->bytes.append(piece, len);
	return ++p->calls != p->stopAfter;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size == 0)
		return 0;
	const uint8_t bound = data[0];
	// The field sits within its record, as a name does, behind bytes of the fields before it; a
	// zero follows the record where there is no bound. What the rule reads of the other fields
	// shows in the properties, what it reads past the record, to ASan.
	std::vector<char> record(FIELD_OFFSET, FIELD_BEFORE);
	record.insert(record.end(), data + 1, data + size);
	const size_t fieldRoom = record.size() - FIELD_OFFSET;
	size_t maxLen = bound < fieldRoom ? bound : fieldRoom;
	if (bound == NO_BOUND) {
		record.push_back('\0');
		maxLen = SIZE_MAX;
	}
	const char *field = record.data() + FIELD_OFFSET;
	const std::string text(field, strnlen(field, maxLen == SIZE_MAX ? fieldRoom : maxLen));

	const size_t room = escapedSize(maxLen == SIZE_MAX ? text.size() : maxLen);
	std::vector<char> buffer(room);
	const size_t length = escapeText(field, maxLen, buffer.data());
	const std::string shown(buffer.data());
	if (length != shown.size())
		fail("the buffer form's length is not that of its text", text, shown);

	if (unescape(text, shown) != text)
		fail("undoing the escapes does not give the text back", text, shown);

	Pieces all{std::string(), 0, 0};
	if (!escapeText(field, maxLen, gather, &all) || all.bytes != shown)
		fail("the sink form differs from the buffer form", text, all.bytes);

	if (all.calls > 0) {
		Pieces some{std::string(), 0, 1 + bound % all.calls};
		if (escapeText(field, maxLen, gather, &some) || some.calls != some.stopAfter ||
		    shown.compare(0, some.bytes.size(), some.bytes) != 0)
			fail("a sink that stops does not stop the walk on a prefix", text,
			     some.bytes);
	}

	char *streamed = nullptr;
	size_t streamedLength = 0;
	FILE *stream = open_memstream(&streamed, &streamedLength);
	const bool written = putEscaped(stream, field, maxLen);
	fclose(stream);
	const std::string onStream(streamed, streamedLength);
	free(streamed);
	if (!written || onStream != shown)
		fail("the stream form differs from the buffer form", text, onStream);
	return 0;
}
