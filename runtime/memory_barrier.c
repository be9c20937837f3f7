// The memory barrier of atomic loads and stores on ARM before v6, which the compiler calls as
// __sync_synchronize: the kernel's helper at its fixed address, as libgcc's own does. Defined
// here, the programs do not take libgcc's object of every __sync function for it.
#if defined(__ARM_ARCH) && __ARM_ARCH < 6
typedef void (*KernelHelper)(void);

// __kuser_memory_barrier (the kernel's ARM user helpers, from Linux 2.6.15).
#define KERNEL_MEMORY_BARRIER ((KernelHelper)0xffff0fa0)

void __sync_synchronize(void)
{
	KERNEL_MEMORY_BARRIER();
}
#endif
