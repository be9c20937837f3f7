# The handset build policy, one for the three programs and the libraries they are built from, in
# every build: handset_program(), handset_library(), handset_glibc_floor() and handset_manual(),
# with manual_variant(), which the laptop package's pages use too.
#
# handset_program(NAME [NEEDS SONAME...] [UNINSTALLED]) builds NAME as a handset program and installs
# it into the handset component, but an UNINSTALLED one (a test's program built alike);
# handset_library(NAME) compiles a library of theirs alike. They ship to a handset that has libc
# and the platform libraries, and no C++ runtime.
#
# Their code is compiled without exceptions, since nothing in it throws or catches (allocation uses
# the nothrow forms and tests for null), and without RTTI, since nothing in it asks a type at run
# time (the adapter layer's interfaces are reached through virtual calls alone). The programs link
# without libstdc++, with runtime/'s few C++ runtime functions, and with libgcc static (the ARM
# division helpers). They are hardened where it costs no newer glibc and little size: fortified
# calls and stack protection. Sanitizer and fuzz builds link the C++ runtime, which their own
# runtimes need, keep RTTI for the sanitizer's check of virtual calls (it reads the type information
# of the adapter classes) and leave hardening to the sanitizers.
#
# On ARM the programs ask for nothing newer than glibc 2.4, whatever the toolchain's glibc: each
# object asks for the oldest symbol versions (runtime/symbol_versions.h, handset_glibc_floor()
# below) and the programs start through runtime/program_start.c in place of glibc's start file,
# whose __libc_start_main is 2.34's. The soft float ones load on every glibc from 2.4 and carry the
# SysV hash table beside the GNU one; the hard float ones need their loader, ld-linux-armhf.so.3,
# which glibc has from 2.16. NEEDS names the libraries that a function's older home needs
# (libpthread.so.0 for pthread_create before 2.34), kept in DT_NEEDED where the linker would drop
# them; newer glibcs ship them as empty stubs.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize" OR DIAG_FUZZ)
  set(HANDSET_LINK_CXX_RUNTIME ON)
  set(HANDSET_CXX_OPTIONS -fno-exceptions)
  set(HANDSET_HARDENING_OPTIONS "")
else()
  set(HANDSET_LINK_CXX_RUNTIME OFF)
  set(HANDSET_CXX_OPTIONS -fno-exceptions -fno-rtti)
  set(HANDSET_HARDENING_OPTIONS -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
endif()
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "arm" AND NOT HANDSET_LINK_CXX_RUNTIME)
  set(HANDSET_GLIBC_FLOOR ON)
  # glibc's start files but its crt1: the compiler's startfile spec without it.
  set(HANDSET_START_SPECS ${PROJECT_BINARY_DIR}/program_start.specs)
  file(WRITE ${HANDSET_START_SPECS} "*startfile:\ncrti.o%s crtbeginS.o%s\n")
else()
  set(HANDSET_GLIBC_FLOOR OFF)
endif()

# Given a sysroot (an SDK's), the programs are built against its C library: a compiler that still
# reads another one's headers stops the configuration here rather than building programs that
# need that one.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSROOT)
  file(STRINGS ${CMAKE_SYSROOT}/usr/include/features.h sysroot_minor
    REGEX "^#define[ \t]+__GLIBC_MINOR__[ \t]+[0-9]+")
  if(NOT sysroot_minor)
    message(FATAL_ERROR "${CMAKE_SYSROOT}/usr/include/features.h names no glibc version")
  endif()
  string(REGEX REPLACE ".*__GLIBC_MINOR__[ \t]+([0-9]+).*" "\\1" sysroot_minor "${sysroot_minor}")
  include(CheckCSourceCompiles)
  check_c_source_compiles("#include <features.h>
#if __GLIBC_MINOR__ != ${sysroot_minor}
#error another C library
#endif
int main(void) { return 0; }" HANDSET_SYSROOT_GLIBC_2_${sysroot_minor})
  if(NOT HANDSET_SYSROOT_GLIBC_2_${sysroot_minor})
    message(FATAL_ERROR "${CMAKE_C_COMPILER} does not compile against the glibc 2.${sysroot_minor} "
      "headers of ${CMAKE_SYSROOT}: its own C library's come first")
  endif()
endif()

# handset_glibc_floor(NAME [NEEDS SONAME...]): NAME's objects ask for the oldest glibc symbol
# versions on ARM, and NAME keeps the libraries named in DT_NEEDED. Also for the lab's stand-ins, so
# that they load beside the programs on an older root.
function(handset_glibc_floor name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" NEEDS)
  if(HANDSET_GLIBC_FLOOR)
    target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/runtime/symbol_versions.h)
    foreach(soname ${arg_NEEDS})
      target_link_libraries(${name} PRIVATE
        "-Wl,--push-state,--no-as-needed" "-l:${soname}" "-Wl,--pop-state")
    endforeach()
  endif()
endfunction()

function(handset_library name)
  target_compile_options(${name} PRIVATE ${HANDSET_CXX_OPTIONS} ${HANDSET_HARDENING_OPTIONS})
  handset_glibc_floor(${name})
endfunction()

function(handset_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "UNINSTALLED" "" NEEDS)
  target_compile_options(${name} PRIVATE ${HANDSET_CXX_OPTIONS} ${HANDSET_HARDENING_OPTIONS})
  handset_glibc_floor(${name} NEEDS ${arg_NEEDS})
  if(NOT HANDSET_LINK_CXX_RUNTIME)
    target_link_options(${name} PRIVATE -nodefaultlibs)
    target_link_libraries(${name} PRIVATE cxx_runtime c gcc)
  endif()
  if(HANDSET_GLIBC_FLOOR)
    target_link_options(${name} PRIVATE -specs=${HANDSET_START_SPECS})
    target_link_libraries(${name} PRIVATE program_start)
  endif()
  if(HANDSET_GLIBC_FLOOR AND ARM_ABI STREQUAL "gnueabi")
    # glibc's loader reads the GNU hash table from 2.5 on; 2.4's needs the SysV one.
    target_link_options(${name} PRIVATE -Wl,--hash-style=both)
  endif()
  if(arg_UNINSTALLED)
    return()
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT handset)
  # On a handset the platform libraries are where its loader finds them: the handset component,
  # installed alone (as its packages are), leaves the program no RUNPATH that could put a library
  # beside it first.
  if(CMAKE_CROSSCOMPILING)
    install(CODE "
      if(CMAKE_INSTALL_COMPONENT STREQUAL \"handset\")
        file(RPATH_REMOVE FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\")
      endif()" COMPONENT handset)
  endif()
endfunction()

# manual_variant(SOURCE OUTPUT LAPTOP PAGE...): writes the manual page SOURCE to OUTPUT as one
# install gets it: the roff register "laptop" of a page that sets it (".nr laptop 0") set to LAPTOP,
# 1 in the laptop package, whose text then speaks of the laptop, else 0; and its SEE ALSO naming
# only the PAGEs ("name section") that the same install holds.
function(manual_variant source output laptop)
  set(pages ${ARGN})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  string(REPLACE "\n.nr laptop 0\n" "\n.nr laptop ${laptop}\n" text "${text}")
  string(FIND "${text}" "\n.Sh SEE ALSO\n" see_also)
  if(see_also EQUAL -1)
    message(FATAL_ERROR "${source} has no SEE ALSO section")
  endif()
  string(SUBSTRING "${text}" 0 ${see_also} head)
  string(SUBSTRING "${text}" ${see_also} -1 tail)
  string(REGEX MATCHALL "\n\\.Xr [^\n]*" references "${tail}")
  foreach(reference IN LISTS references)
    string(REGEX REPLACE "^\n\\.Xr ([^ ]+) ([0-9]).*" "\\1 \\2" named "${reference}")
    if(NOT named IN_LIST pages)
      string(REPLACE "${reference}" "" tail "${tail}")
    endif()
  endforeach()
  # The last reference left takes no comma.
  string(REGEX REPLACE " ,(\n\\.Sh |\n*$)" "\\1" tail "${tail}")
  file(WRITE ${output} "${head}${tail}")
endfunction()

# handset_manual(PAGE): installs PAGE, a manual page of a handset program, into the handset
# component. Its SEE ALSO names only the pages that the same install holds: in a handset build
# those of the three programs, since the lab's pages are not on the handset; in the lab's build
# also the stand-ins' pages.
set(HANDSET_MANUAL_PAGES "roamkick 1" "surveyrep 1" "streamcheck 1")
set(LAB_MANUAL_PAGES ${HANDSET_MANUAL_PAGES} "survey-file 5" "platform-standins 7" "wlan-driver-sim 7")
function(handset_manual page)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  if(CMAKE_CROSSCOMPILING)
    set(pages ${HANDSET_MANUAL_PAGES})
  else()
    set(pages ${LAB_MANUAL_PAGES})
  endif()
  manual_variant(${CMAKE_CURRENT_SOURCE_DIR}/${page} ${CMAKE_CURRENT_BINARY_DIR}/handset-man/${page}
    0 ${pages})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/handset-man/${page}
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT handset)
endfunction()
