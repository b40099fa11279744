# Run by ctest before the tests of one program (see vlm_add_test): lists the
# program's GoogleTest cases and writes CTEST_FILE, one CTest test per test
# suite, which runs every case of that suite in one process. A process per
# suite rather than per case: the start of a sanitized program with its
# application object costs more than most cases.
#
# In: TEST_EXECUTABLE, CTEST_FILE, TEST_LABELS (list), SUITE_TIMEOUT (seconds
# for a whole suite), DISCOVERY_TIMEOUT.
#
# A hang is caught twice: the test main stops the program when one case
# runs longer than its own limit (VLM_CASE_TIMEOUT, see test_main.cpp),
# naming the case; a suite that takes longer than SUITE_TIMEOUT in all is
# stopped by ctest, whatever it does (a hang outside a case, a slow crawl
# through many cases). Both lie far above what the slowest case and suite
# take under a sanitizer on a loaded 2-core machine.

set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${TEST_WORKING_DIR}"
                TIMEOUT ${DISCOVERY_TIMEOUT}
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}\n${errors}")
endif()

# "Suite.  # TypeParam = ..." opens a suite, "  Case  # GetParam() = ..."
# is one of its cases.
set(suites "")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite MATCHES "^DISABLED_")
      list(APPEND suites "${suite}")
      set(cases_${suite} 0)
    endif()
  elseif(line MATCHES "^  ([^ ]+)$" AND DEFINED cases_${suite})
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR cases_${suite} "${cases_${suite}} + 1")
    endif()
  endif()
endforeach()

set(script "")
foreach(suite IN LISTS suites)
  if(cases_${suite} EQUAL 0)
    continue()
  endif()
  string(APPEND script
    "add_test([==[${suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
    " ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT ${SUITE_TIMEOUT}")
  if(TEST_LABELS)
    string(APPEND script " LABELS [==[${TEST_LABELS}]==]")
  endif()
  string(APPEND script ")\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
