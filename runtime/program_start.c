// The handset programs' entry point, in place of glibc's start file: it asks for the
// __libc_start_main of glibc 2.4 and runs the program's constructors itself.
#include <stddef.h>
#include <stdlib.h>

typedef void (*InitFunction)(int, char **, char **);

// Bounds of the program's init array, which the linker provides.
extern InitFunction __init_array_start[] __attribute__((visibility("hidden")));
extern InitFunction __init_array_end[] __attribute__((visibility("hidden")));
// The .init section, from crti.o and crtn.o.
extern void _init(void);
int main(int argc, char **argv, char **envp);
int __libc_start_main(int (*mainFunction)(int, char **, char **), int argc, char **argv,
		      InitFunction init, void (*fini)(void), void (*rtldFini)(void), void *stackEnd);

// Before 2.34, glibc's start calls back a function of the program that runs its constructors;
// from 2.34 on it still does when that function is given. The preinit array is not run here:
// the dynamic loader runs a program's preinit array before any library's constructors, and its
// fini array and .fini at exit, so no fini function is passed.
static void runInitArray(int argc, char **argv, char **envp)
{
	_init();
	for (InitFunction *f = __init_array_start; f != __init_array_end; f++)
		(*f)(argc, argv, envp);
}

__attribute__((noreturn, used)) static void startProgram(void (*rtldFini)(void), long *stack)
{
	__libc_start_main(main, (int)stack[0], (char **)(stack + 1), runInitArray, NULL, rtldFini,
			  stack);
	abort();
}

// The kernel enters with argc at the stack pointer, then argv and the environment, and the
// dynamic loader passes its fini function in r0. The outermost frame has no frame pointer and
// no return address, so that a backtrace ends here.
__attribute__((naked, noreturn)) void _start(void)
{
	__asm__ volatile("mov fp, #0\n\t"
			 "mov lr, #0\n\t"
			 "mov r1, sp\n\t"
			 "bl startProgram\n\t");
}
