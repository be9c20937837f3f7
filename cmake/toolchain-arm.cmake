# Cross toolchain for the handset: 32-bit little-endian ARM, either float ABI.
# ARM_TOOLCHAIN_PREFIX names the compilers (<prefix>gcc, <prefix>g++) and CMAKE_SYSROOT the root
# holding the handset's libc and headers. Both default to Debian's cross toolchain of the ABI named by
# ARM_ABI (gnueabihf or gnueabi); a vendor SDK sets them to its own compilers and sysroot. Given a
# sysroot, the C library's headers, start files and libraries come from it alone: a compiler's own
# target folder (Debian's cross compilers search /usr/<triplet>/include and lib before any sysroot)
# is left out, and the compiler keeps only its own headers (its internal ones and the C++ library's).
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

# arm_sysroot_includes(LANGUAGE FLAGS_VARIABLE): -nostdinc and, as -isystem, the compiler's own header
# folders for LANGUAGE (c or c++) in its order, then the sysroot's.
function(arm_sysroot_includes language out)
  execute_process(COMMAND ${ARM_TOOLCHAIN_PREFIX}g++ -x ${language} -E -v -
    INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE listing RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${ARM_TOOLCHAIN_PREFIX}g++ cannot list its header folders: ${listing}")
  endif()
  execute_process(COMMAND ${ARM_TOOLCHAIN_PREFIX}gcc -print-file-name=include
    OUTPUT_VARIABLE internal OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(internal ${internal} DIRECTORY)
  string(REGEX REPLACE ".*#include <...> search starts here:\n(.*)End of search list.*" "\\1"
    listing "${listing}")
  string(REPLACE "\n" ";" listing "${listing}")
  set(flags -nostdinc)
  foreach(dir ${listing})
    string(STRIP "${dir}" dir)
    get_filename_component(dir "${dir}" REALPATH)
    get_filename_component(internal_real "${internal}" REALPATH)
    if(dir MATCHES "/c\\+\\+/" OR dir MATCHES "^${internal_real}/")
      list(APPEND flags -isystem ${dir})
    endif()
  endforeach()
  execute_process(COMMAND ${ARM_TOOLCHAIN_PREFIX}gcc -dumpmachine OUTPUT_VARIABLE triplet
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  foreach(dir ${CMAKE_SYSROOT}/usr/include/${triplet} ${CMAKE_SYSROOT}/usr/include)
    if(IS_DIRECTORY ${dir})
      list(APPEND flags -isystem ${dir})
    endif()
  endforeach()
  list(JOIN flags " " flags)
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()
if(CMAKE_SYSROOT)
  arm_sysroot_includes(c CMAKE_C_FLAGS_INIT)
  arm_sysroot_includes(c++ CMAKE_CXX_FLAGS_INIT)
  # Start files and libraries: the sysroot's folders before the compiler's own.
  set(sysroot_folders "")
  foreach(dir lib/arm-linux-${ARM_ABI} lib usr/lib/arm-linux-${ARM_ABI} usr/lib)
    if(IS_DIRECTORY ${CMAKE_SYSROOT}/${dir})
      get_filename_component(dir ${CMAKE_SYSROOT}/${dir} REALPATH)
      list(APPEND sysroot_folders ${dir})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES sysroot_folders)
  set(sysroot_libraries "")
  foreach(dir ${sysroot_folders})
    string(APPEND sysroot_libraries " -B${dir}/ -L${dir}")
  endforeach()
  # The lab's stand-ins need the compiler's C++ runtime, which a C-only sysroot lacks: the linker
  # finds it beside the compiler. Built for the compiler's own glibc, it may ask for versions that
  # the sysroot's lacks; that is the lab's concern, and the programs need nothing of it.
  execute_process(COMMAND ${ARM_TOOLCHAIN_PREFIX}g++ -print-file-name=libstdc++.so.6
    OUTPUT_VARIABLE cxx_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(cxx_runtime ${cxx_runtime} REALPATH)
  get_filename_component(cxx_runtime ${cxx_runtime} DIRECTORY)
  set(CMAKE_EXE_LINKER_FLAGS_INIT
    "${sysroot_libraries} -Wl,-rpath-link,${cxx_runtime} -Wl,--allow-shlib-undefined")
  set(CMAKE_SHARED_LINKER_FLAGS_INIT "${sysroot_libraries}")
endif()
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
