# diag_test(): registers the tests of one tests/<folder>/ file; every test CMake file calls it.
#
#   diag_test(PIECE [SOURCES files...] [LIBRARIES libs...] [OWN_MAIN] [DEPENDS targets...]
#             [PROPERTIES ...])
#     A GoogleTest executable <folder>_PIECE_test (PIECE_test where PIECE starts with <folder>_)
#     built from PIECE_test.cpp and SOURCES, linked with LIBRARIES and gtest_main (gtest alone
#     with OWN_MAIN), its tests discovered before each run.
#   diag_test(NAME COMMAND command args... [PROPERTIES ...])
#     One test that runs the command; it passes on exit status 0 and is skipped on 77.
#
# Every test is named <folder>.<name>, with the folder below tests/ written with dots
# (surveyrep.ConsoleListing.Rates, roamkick.EndToEnd.periods, surveyrep.fuzz.survey_table_fuzz),
# so that `ctest -R '^surveyrep\.'` picks one folder's tests. PROPERTIES are test properties
# (TIMEOUT, ENVIRONMENT, LABELS); DEPENDS names programs the executable's tests run.
function(diag_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OWN_MAIN" "" "SOURCES;LIBRARIES;COMMAND;DEPENDS;PROPERTIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "diag_test(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "." prefix "${folder}")
  if(arg_COMMAND)
    add_test(NAME ${prefix}.${name} COMMAND ${arg_COMMAND})
    set_tests_properties(${prefix}.${name} PROPERTIES SKIP_RETURN_CODE 77 ${arg_PROPERTIES})
  else()
    string(REPLACE "/" "_" target "${folder}_${name}_test")
    string(REPLACE "/" "_" folder_word "${folder}_")
    string(FIND "${name}" "${folder_word}" at)
    if(at EQUAL 0)
      set(target ${name}_test) # surveyrep_e2e_test, not surveyrep_surveyrep_e2e_test
    endif()
    add_executable(${target} ${name}_test.cpp ${arg_SOURCES})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    if(arg_OWN_MAIN)
      target_link_libraries(${target} PRIVATE ${arg_LIBRARIES} GTest::gtest)
    else()
      target_link_libraries(${target} PRIVATE ${arg_LIBRARIES} GTest::gtest_main)
    endif()
    if(arg_DEPENDS)
      add_dependencies(${target} ${arg_DEPENDS})
    endif()
    if(arg_PROPERTIES)
      set(arg_PROPERTIES PROPERTIES ${arg_PROPERTIES})
    endif()
    gtest_discover_tests(${target} TEST_PREFIX ${prefix}. DISCOVERY_MODE PRE_TEST ${arg_PROPERTIES})
  endif()
endfunction()
