# diag_fuzz_target(NAME SOURCES... MAX_LEN n [DICT file]): a libFuzzer target of the fuzz preset.
# The whole preset is compiled for coverage and the sanitizers, without comparison tracing (why:
# tests/README.md); only these executables link libFuzzer's main. Each one runs once over its seed
# corpus, corpus/NAME/ beside it, as a ctest test <folder>.NAME labelled "fuzz" (diag_test), and
# leaves a line "executable<TAB>corpus<TAB>flags" in fuzz-targets/NAME.txt of the build tree, from
# which scripts/checks/fuzz runs every target. MAX_LEN is the longest input libFuzzer makes
# (unnamed, inputs grow past the longest seed only slowly); DICT, a file beside the target, gives
# libFuzzer the words its inputs need.
function(diag_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MAX_LEN;DICT" "")
  if(NOT arg_MAX_LEN)
    message(FATAL_ERROR "fuzz target ${name} names no MAX_LEN")
  endif()
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "fuzz target ${name} has no seed corpus in ${corpus}")
  endif()
  set(flags -max_len=${arg_MAX_LEN})
  if(arg_DICT)
    list(APPEND flags -dict=${CMAKE_CURRENT_SOURCE_DIR}/${arg_DICT})
  endif()
  diag_test(${name} COMMAND ${name} -runs=0 ${flags} ${corpus} PROPERTIES LABELS fuzz TIMEOUT 300)
  list(JOIN flags " " flag_text)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzz-targets/${name}.txt
    CONTENT "$<TARGET_FILE:${name}>\t${corpus}\t${flag_text}\n")
endfunction()
