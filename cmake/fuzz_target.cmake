# diag_fuzz_target(NAME SOURCES...): a libFuzzer target of the fuzz preset. The whole preset is
# compiled for coverage and the sanitizers; only these executables link libFuzzer's main. Each one
# runs once over its seed corpus, corpus/NAME/ beside it, as a ctest test <folder>.NAME labelled
# "fuzz" (diag_test), and leaves a line "executable<TAB>corpus" in fuzz-targets/NAME.txt of the
# build tree, from which scripts/checks/fuzz runs every target.
function(diag_fuzz_target name)
  add_executable(${name} ${ARGN})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "fuzz target ${name} has no seed corpus in ${corpus}")
  endif()
  diag_test(${name} COMMAND ${name} -runs=0 ${corpus} PROPERTIES LABELS fuzz TIMEOUT 300)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzz-targets/${name}.txt
    CONTENT "$<TARGET_FILE:${name}>\t${corpus}\n")
endfunction()
