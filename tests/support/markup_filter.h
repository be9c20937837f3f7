// Puts the markup formatter's filter back where a run of the program starts it.
#ifndef TESTS_SUPPORT_MARKUP_FILTER_H
#define TESTS_SUPPORT_MARKUP_FILTER_H

#include "surveyrep/html_format.h"

// The program never resets the filter; each test case, fuzz input and benchmark pass writes as
// a run of its own, outside tags at depth 0.
inline void restartMarkupFilter()
{
	tag_state = TEXT;
	tag_depth = 0;
}

#endif
