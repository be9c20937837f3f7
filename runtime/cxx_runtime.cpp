// The little of the C++ runtime that the programs use, over the C library: they ship without
// libstdc++. Built without exceptions, the programs allocate only through the nothrow forms and
// test for null; the plain forms end the process rather than hand back null, which their callers
// never expect.
#include <cstdlib>
#include <new>

namespace std
{
const nothrow_t nothrow{};
} // namespace std

namespace
{
void *allocateOrAbort(size_t size)
{
	void *p = malloc(size != 0 ? size : 1);
	if (p == nullptr)
		abort();
	return p;
}
} // namespace

void *operator new(size_t size)
{
	return allocateOrAbort(size);
}

void *operator new[](size_t size)
{
	return allocateOrAbort(size);
}

void *operator new(size_t size, const std::nothrow_t &) noexcept
{
	return malloc(size != 0 ? size : 1);
}

void *operator new[](size_t size, const std::nothrow_t &) noexcept
{
	return malloc(size != 0 ? size : 1);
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

extern "C" {

// Called only through a vtable slot of an object still under construction or destruction.
void __cxa_pure_virtual()
{
	abort();
}
}
