// The global operator new and delete of a test executable that links failing_allocator.cpp: every
// form over malloc and free, so that the sanitizers see matching pairs, and each allocation asked
// first whether it is to fail. A throwing form that fails throws std::bad_alloc; a nothrow form
// returns null.
#ifndef TESTS_SUPPORT_FAILING_ALLOCATOR_H
#define TESTS_SUPPORT_FAILING_ALLOCATOR_H

// Supplied by the test: whether the allocation being made fails; nothrow tells its form.
bool allocationFails(bool nothrow);

#endif
