# Cross toolchain for the handset: 32-bit little-endian ARM, either float ABI.
# ARM_TOOLCHAIN_PREFIX names the compilers (<prefix>gcc, <prefix>g++) and CMAKE_SYSROOT the root
# holding the handset's libc and headers. Both default to Debian's cross toolchain of the ABI named by
# ARM_ABI (gnueabihf or gnueabi); a vendor SDK sets them to its own compilers and sysroot, and the
# programs then take the SDK's (older) glibc symbol versions.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(ARM_ABI gnueabihf CACHE STRING "Float ABI of the handset: gnueabihf (hard) or gnueabi (soft)")
set(ARM_TOOLCHAIN_PREFIX arm-linux-${ARM_ABI}- CACHE STRING "Prefix of the cross compilers")
set(CMAKE_SYSROOT "" CACHE PATH "Root of the handset's libc and headers; empty: Debian's cross toolchain")
if(CMAKE_SYSROOT)
  set(ARM_LIBRARY_ROOT ${CMAKE_SYSROOT})
else()
  set(ARM_LIBRARY_ROOT /usr/arm-linux-${ARM_ABI})
endif()
set(ARM_QEMU_ROOT ${ARM_LIBRARY_ROOT} CACHE PATH "Library root that qemu-arm runs the tests in")

set(CMAKE_C_COMPILER ${ARM_TOOLCHAIN_PREFIX}gcc)
set(CMAKE_CXX_COMPILER ${ARM_TOOLCHAIN_PREFIX}g++)
set(CMAKE_FIND_ROOT_PATH ${ARM_LIBRARY_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The tests run on the oldest processor of the ABI's baseline, so that an instruction beyond it
# shows: ARMv5TE for soft float, ARMv7-A for hard float.
if(ARM_ABI STREQUAL "gnueabi")
  set(ARM_QEMU_CPU_DEFAULT arm926)
else()
  set(ARM_QEMU_CPU_DEFAULT cortex-a8)
endif()
set(ARM_QEMU_CPU ${ARM_QEMU_CPU_DEFAULT} CACHE STRING "Processor that qemu-arm emulates for the tests")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -cpu ${ARM_QEMU_CPU} -L ${ARM_QEMU_ROOT})
