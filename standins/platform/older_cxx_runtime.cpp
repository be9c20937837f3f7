// What a newer compiler's libstdc++ headers call in libstdc++ and glibc that an older root's lack:
// defined in the stand-in itself, so that it loads with GCC 10's libstdc++ and glibc before 2.32.
#include <cstdlib>
#include <new>

#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 32)
#include <sys/single_threaded.h>

// Read by the headers' reference counting; never set, it keeps them on the atomic operations,
// which are right whether or not the process has threads.
extern "C" {
char __libc_single_threaded = 0;
}
#endif

#if __GNUC__ >= 11
namespace std
{
// An array size past what can be allocated, from std::allocator (libstdc++ of GCC 11 on).
void __throw_bad_array_new_length()
{
	throw std::bad_array_new_length();
}
} // namespace std
#endif
