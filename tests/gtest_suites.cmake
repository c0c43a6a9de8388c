# Run after a test program is linked (cmake -P): lists its tests and writes one CTest test per
# test suite to CTEST_FILE. Arguments: TEST_EXECUTABLE, TEST_PREFIX, CTEST_FILE, TEST_TIMEOUT,
# TEST_ENVIRONMENT (a list), DISCOVERY_TIMEOUT, SPLIT_SUITES (a list, ","-separated) and COSTS
# (a list of "name=cost", ","-separated). Suites and tests are named as CTest names them, with
# the program's prefix ("stack.RoadTest"), so that a name holds in one program only.
#
# One process per suite instead of one per test: starting a test program (dynamic loading,
# registering every test, the application object) costs about a third of a CPU second, which
# for thousands of small tests was most of the time the whole test run took. The suites named in
# SPLIT_SUITES hold tests of many seconds each: they get one CTest test per test
# ("image.FitsTileCheck.GzipTilesAreInflatedWithinTheirTile"), which run side by side. A test or
# suite named in COSTS gets that COST, each test of a split suite its suite's unless it is named
# itself: CTest starts the costly ones first, where it has not yet measured them itself (a fresh
# build).

cmake_policy(SET CMP0057 NEW) # if(... IN_LIST ...)

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  TIMEOUT ${DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${output}\n${errors}")
endif()

# Suite lines start in column 0 ("Suite." or "Prefix/Suite/0.  # TypeParam = ..."); test lines
# are indented. Parameter texts may hold any character, so only suite lines are parsed.
string(REPLACE ";" "," output "${output}")
string(REPLACE "\n" ";" lines "${output}")
string(REPLACE "," ";" split_suites "${SPLIT_SUITES}")
string(REPLACE "," ";" costs "${COSTS}")
set(script "")
set(suites "")
set(suite "")
set(enabled_tests 0)
# One CTest test of the name running the filter; its cost is the name's, else the suite's.
function(add_one name filter suite)
  set(cost "")
  foreach(entry IN LISTS costs)
    if(entry MATCHES "^(.*)=([0-9]+)$")
      if(CMAKE_MATCH_1 STREQUAL "${TEST_PREFIX}${name}")
        set(cost " COST ${CMAKE_MATCH_2}")
        break()
      elseif(CMAKE_MATCH_1 STREQUAL "${TEST_PREFIX}${suite}")
        set(cost " COST ${CMAKE_MATCH_2}")
      endif()
    endif()
  endforeach()
  set(script "${script}add_test([==[${TEST_PREFIX}${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])
set_tests_properties([==[${TEST_PREFIX}${name}]==] PROPERTIES TIMEOUT ${TEST_TIMEOUT}${cost} ENVIRONMENT [==[${TEST_ENVIRONMENT}]==])
" PARENT_SCOPE)
endfunction()
macro(add_suite)
  if(NOT suite STREQUAL "" AND enabled_tests GREATER 0)
    list(APPEND suites "${suite}")
    if("${TEST_PREFIX}${suite}" IN_LIST split_suites)
      foreach(test IN LISTS suite_tests)
        add_one("${suite}.${test}" "${suite}.${test}" "${suite}")
      endforeach()
    else()
      add_one("${suite}" "${suite}.*" "${suite}")
    endif()
  endif()
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "^[^ ]" AND NOT line MATCHES "gtest_main\\.cc")
    add_suite()
    string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
    set(enabled_tests 0)
    set(suite_tests "")
    if(suite MATCHES "^DISABLED_")
      set(suite "")
    endif()
  elseif(line MATCHES "^  [^ ]" AND NOT line MATCHES "^  DISABLED_")
    math(EXPR enabled_tests "${enabled_tests} + 1")
    # A test line: its name, then for parameterised tests "  # GetParam() = ...".
    string(REGEX REPLACE "^  ([^ ]+).*$" "\\1" test "${line}")
    list(APPEND suite_tests "${test}")
  endif()
endforeach()
add_suite()
if(suites STREQUAL "")
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no tests")
endif()
file(WRITE "${CTEST_FILE}" "${script}")
