# Every native probe under valgrind memcheck, its whole report to a file and to
# a pipe (label memcheck). Skipped, with the reason, where there is no
# valgrind; in builds that a sanitizer instruments, since the two do not run
# together; and in builds without debug information, where the function that
# the suppression names is inlined out of sight. Windows builds have none.
if(WIN32)
  return()
endif()
find_program(VARNEK_VALGRIND valgrind)
if(NOT VARNEK_VALGRIND)
  set(memcheck_skipped "valgrind is not installed")
elseif(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(memcheck_skipped "valgrind does not run a sanitized build")
elseif(NOT CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$")
  set(memcheck_skipped "needs debug information (a Debug or RelWithDebInfo build)")
endif()
foreach(probe varnek1 varnek2 varnek2w)
  if(memcheck_skipped)
    varnek_skip_test(${probe}.memcheck "${memcheck_skipped}")
  else()
    varnek_add_test(${probe}.memcheck RUNS
                    COMMAND Python3::Interpreter ${VARNEK_TESTS}/memcheck.py ${VARNEK_VALGRIND}
                            ${VARNEK_TESTS}/memcheck.supp ${VARNEK_TESTS}/expected/${probe}-standin.txt
                            -- $<TARGET_FILE:${probe}>)
  endif()
  set_tests_properties(${probe}.memcheck PROPERTIES LABELS memcheck)
endforeach()
