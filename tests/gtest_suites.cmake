# Run after a test program is linked (cmake -P): lists its tests and writes one CTest test per
# test suite to CTEST_FILE. Arguments: TEST_EXECUTABLE, TEST_PREFIX, CTEST_FILE, TEST_TIMEOUT,
# TEST_ENVIRONMENT (a list), DISCOVERY_TIMEOUT.
#
# One process per suite instead of one per test: starting a test program (dynamic loading,
# registering every test, the application object) costs about a third of a CPU second, which
# for thousands of small tests was most of the time the whole test run took.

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
set(script "")
set(suites "")
set(suite "")
set(enabled_tests 0)
macro(add_suite)
  if(NOT suite STREQUAL "" AND enabled_tests GREATER 0)
    list(APPEND suites "${suite}")
    string(APPEND script
      "add_test([==[${TEST_PREFIX}${suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${TEST_PREFIX}${suite}]==] PROPERTIES TIMEOUT ${TEST_TIMEOUT} "
      "ENVIRONMENT [==[${TEST_ENVIRONMENT}]==])\n")
  endif()
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "^[^ ]" AND NOT line MATCHES "gtest_main\\.cc")
    add_suite()
    string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
    set(enabled_tests 0)
    if(suite MATCHES "^DISABLED_")
      set(suite "")
    endif()
  elseif(line MATCHES "^  [^ ]" AND NOT line MATCHES "^  DISABLED_")
    math(EXPR enabled_tests "${enabled_tests} + 1")
  endif()
endforeach()
add_suite()
if(suites STREQUAL "")
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no tests")
endif()
file(WRITE "${CTEST_FILE}" "${script}")
