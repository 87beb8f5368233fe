# Test registration for every directory of the build.
#
# The test drivers are Python programs run on the build machine. A test that
# cannot run here is still registered, and ctest reports it as skipped with
# its reason, never as passed or failed: a test of one platform on the other,
# and a test that runs programs of the build on a host that cannot run them
# (VARNEK_CANNOT_RUN). How a test says it was skipped (its exit status, and
# "skipped: REASON" as its output) is tests/harness.py's: its skip() does it,
# and the exit status is read from there.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# Python runs on the build machine: no cross-compiling emulator in front of it.
set_property(TARGET Python3::Interpreter PROPERTY CROSSCOMPILING_EMULATOR "")

set(VARNEK_HARNESS ${PROJECT_SOURCE_DIR}/tests/harness.py)
file(STRINGS ${VARNEK_HARNESS} skipped_line REGEX "^SKIPPED = [0-9]+$")
string(REGEX REPLACE "^SKIPPED = " "" VARNEK_SKIPPED "${skipped_line}")
if(NOT VARNEK_SKIPPED MATCHES "^[0-9]+$")
  message(FATAL_ERROR "${VARNEK_HARNESS} has no line SKIPPED = N, the exit status of a skipped test")
endif()

if(WIN32)
  set(VARNEK_TEST_PLATFORM win32)
else()
  set(VARNEK_TEST_PLATFORM posix)
endif()

# Why the programs of this build cannot run here, in words; empty when they
# can. Native builds and builds on Windows run their own programs; a cross
# build runs them through its emulator (Wine), which platform/ sets up and
# tries at every configure, setting this where it cannot run them.
set(VARNEK_CANNOT_RUN "" CACHE INTERNAL "Why the programs of this build cannot run here")

# varnek_skip_test(NAME REASON): NAME is reported as skipped, with REASON.
function(varnek_skip_test name reason)
  add_test(NAME ${name} COMMAND Python3::Interpreter ${VARNEK_HARNESS} skip "${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE ${VARNEK_SKIPPED})
endfunction()

# varnek_add_test(NAME [ONLY posix|win32] [RUNS] COMMAND command...)
# ONLY: the test makes sense on that platform only. RUNS: it runs programs of
# this build. A test that finds at run time that it cannot run here (no
# pseudo-terminal, no browser) says so by harness.skip(REASON).
#
# VARNEK_TESTS_LEFT_OUT, where set, is a regular expression of the tests this
# build leaves out, each reported as skipped with VARNEK_TESTS_LEFT_OUT_WHY:
# CI's Debian roots leave varnek-compare's tests out of the builds whose
# varnek-compare the root's mingw-gcc build already tests under the same Wine
# (.ci/root-suite.sh).
set(VARNEK_TESTS_LEFT_OUT "" CACHE STRING "A regular expression of the tests this build leaves out")
set(VARNEK_TESTS_LEFT_OUT_WHY "left out of this build" CACHE STRING
    "Why the tests of VARNEK_TESTS_LEFT_OUT are left out")
function(varnek_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 test "RUNS" "ONLY" "COMMAND")
  if(VARNEK_TESTS_LEFT_OUT AND name MATCHES "${VARNEK_TESTS_LEFT_OUT}")
    varnek_skip_test(${name} "${VARNEK_TESTS_LEFT_OUT_WHY}")
  elseif(test_ONLY AND NOT test_ONLY STREQUAL VARNEK_TEST_PLATFORM)
    varnek_skip_test(${name} "on ${test_ONLY} only")
  elseif(test_RUNS AND VARNEK_CANNOT_RUN)
    varnek_skip_test(${name} "${VARNEK_CANNOT_RUN}")
  elseif(test_RUNS AND CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    varnek_skip_test(${name} "nothing runs this cross build's programs on this host")
  else()
    add_test(NAME ${name} COMMAND ${test_COMMAND})
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE ${VARNEK_SKIPPED})
    # Under Wine, every test runs in the one session held up for the run
    # (cmake/VarnekWine.cmake).
    get_property(wine_session GLOBAL PROPERTY VARNEK_WINE_SESSION)
    if(wine_session)
      set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED ${wine_session})
    endif()
  endif()
endfunction()

# varnek_program_command(OUT target): the command line that runs a built
# program, through the cross-compiling emulator where there is one.
function(varnek_program_command out target)
  set(${out} ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${target}> PARENT_SCOPE)
endfunction()
