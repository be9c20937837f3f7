// The global operator new and delete over malloc and free, failing where the test says so.
#include "tests/support/failing_allocator.h"

#include <cstdlib>
#include <new>

// The replacements below are the malloc and free pairs that GCC takes for mismatched ones (GCC 11
// on; an older one knows no such warning and would stop on the pragma).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 11
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace
{

void *allocate(size_t size, bool nothrow)
{
	return allocationFails(nothrow) ? nullptr : malloc(size != 0 ? size : 1);
}

void *allocateOrThrow(size_t size)
{
	void *p = allocate(size, false);
	if (p == nullptr)
		throw std::bad_alloc();
	return p;
}

} // namespace

void *operator new(size_t size)
{
	return allocateOrThrow(size);
}
void *operator new[](size_t size)
{
	return allocateOrThrow(size);
}
void *operator new(size_t size, const std::nothrow_t &) noexcept
{
	return allocate(size, true);
}
void *operator new[](size_t size, const std::nothrow_t &) noexcept
{
	return allocate(size, true);
}
void operator delete(void *p) noexcept
{
	free(p);
}
void operator delete[](void *p) noexcept
{
	free(p);
}
void operator delete(void *p, size_t) noexcept
{
	free(p);
}
void operator delete[](void *p, size_t) noexcept
{
	free(p);
}
void operator delete(void *p, const std::nothrow_t &) noexcept
{
	free(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept
{
	free(p);
}
