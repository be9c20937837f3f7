// The markup formatter's output filter: its one state machine, and the table of the characters
// that pass it unchanged.
#ifndef SURVEYREP_HTML_FILTER_H
#define SURVEYREP_HTML_FILTER_H

#include "surveyrep/html_format.h"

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

// pass[format][state][c]: whether the filter writes c as it is in state and stays there. A
// format's text stops at "%" as well, and every text at its zero byte.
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

#endif
