# Running the Windows programs of a cross build under Wine: a wrapper script,
# build/PRESET/wine/run, becomes the cross-compiling emulator. It gives the
# build tree its own Wine prefix, created here once, up front, so that tests
# started in parallel never race to create it and no run prints Wine's
# first-start messages.
#
# Which Wine runs the programs, and whether any does, is found out here
# (find-wine.py) and said in one line: Wine comes in many layouts, and hosts
# differ (some kernels cannot execute 32-bit programs, where a classic 32-bit
# Wine never starts, though a WoW64 Wine may still run them). A candidate
# counts when it runs a small program built with this build's toolchain.
# VARNEK_WINE names a Wine loader of one's choice. Where the programs cannot
# run, VARNEK_CANNOT_RUN says why, the build and the package are made as
# everywhere, and the tests that would run a program are reported as skipped
# with that reason.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(bits 64)
else()
  set(bits 32)
endif()

# Only for testing this detection on a host that can run 32-bit programs:
# every 32-bit attempt is made with a loader that no kernel executes.
option(VARNEK_ASSUME_NO_32BIT "Treat this host as one that cannot execute 32-bit programs" OFF)
set(VARNEK_WINE "" CACHE FILEPATH "The Wine loader to run the programs with (empty: find one)")

set(wine_dir ${CMAKE_BINARY_DIR}/wine)
set(VARNEK_WINE_PREFIX ${wine_dir}/prefix)
set(wine_run ${wine_dir}/run)
set(found_file ${wine_dir}/found.txt)
# What was looked for last time: a new choice, or the no-32-bit assumption,
# asks again; otherwise the answer and the prefix made then stand.
set(question "${bits} ${VARNEK_WINE} ${VARNEK_ASSUME_NO_32BIT} ${CMAKE_CXX_COMPILER}")
set(answered "")
if(EXISTS ${found_file})
  file(READ ${found_file} answered)
endif()
string(FIND "${answered}" "question=${question}\n" same_question)
if(NOT same_question EQUAL 0)
  file(REMOVE_RECURSE ${wine_dir})
  file(MAKE_DIRECTORY ${wine_dir})
  # A program of the build's own architecture, built with its toolchain,
  # that says one word: what each candidate Wine must run.
  file(WRITE ${wine_dir}/hello.cc
       "#include <cstdio>\nint main() { return std::puts(\"hello\") < 0 ? 1 : 0; }\n")
  try_compile(hello_built ${wine_dir}/hello-build ${wine_dir}/hello.cc
              LINK_OPTIONS -static
              OUTPUT_VARIABLE hello_output
              COPY_FILE ${wine_dir}/hello.exe)
  if(NOT hello_built)
    message(FATAL_ERROR "The toolchain could not build a small program:\n${hello_output}")
  endif()
  set(finder_options)
  if(VARNEK_WINE)
    list(APPEND finder_options --loader ${VARNEK_WINE})
  endif()
  if(VARNEK_ASSUME_NO_32BIT)
    list(APPEND finder_options --assume-no-32bit)
  endif()
  message(STATUS "Looking for a Wine that runs this build's ${bits}-bit programs")
  execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/find-wine.py
                          ${bits} ${wine_dir}/hello.exe ${VARNEK_WINE_PREFIX} ${finder_options}
                  OUTPUT_VARIABLE answer RESULT_VARIABLE finder_result)
  if(NOT finder_result EQUAL 0)
    set(answer "cannot=Wine's finder failed (${finder_result})\n")
  endif()
  set(answered "question=${question}\n${answer}")
  file(WRITE ${found_file} "${answered}")
endif()

foreach(key loader server version arch how cannot)
  set(wine_${key} "")
  if(answered MATCHES "(^|\n)${key}=([^\n]*)")
    set(wine_${key} "${CMAKE_MATCH_2}")
  endif()
endforeach()

if(wine_cannot OR NOT wine_loader)
  if(NOT wine_cannot)
    set(wine_cannot "no Wine was found")
  endif()
  message(STATUS "Wine: the programs of this build do not run on this host, and the tests that "
                 "run them are reported as skipped: ${wine_cannot}")
  set(VARNEK_CANNOT_RUN "${wine_cannot}" CACHE INTERNAL "")
  # The same tests in every build of a preset, whether or not its programs run.
  varnek_skip_test(wine.session-started "${wine_cannot}")
  varnek_skip_test(wine.session-ended "${wine_cannot}")
  unset(CMAKE_CROSSCOMPILING_EMULATOR CACHE)
  file(REMOVE ${wine_run})
  return()
endif()
if(bits EQUAL 32)
  set(wine_how " through ${wine_how},")
else()
  set(wine_how "")
endif()
message(STATUS "Wine: ${wine_version} at ${wine_loader} runs this build's ${bits}-bit programs"
               "${wine_how} in a ${wine_arch} prefix")
set(VARNEK_WINE_FOUND "${wine_loader}" CACHE INTERNAL "The Wine loader that runs the programs")
set(VARNEK_WINE_VERSION "${wine_version}" CACHE INTERNAL "What that loader says of itself")

configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${wine_run}
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE
               @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${wine_run} CACHE FILEPATH "Runs the Windows programs")

# One Wine session for all the tests of a run: ctest starts it before the
# first test and ends it after the last (the fixture every test of this build
# requires, cmake/VarnekTest.cmake), and wine/session.exe holds it up.
add_executable(wine-session ${PROJECT_SOURCE_DIR}/tests/windows/wine-session.cc)
target_link_libraries(wine-session PRIVATE user32)
set_target_properties(wine-session PROPERTIES OUTPUT_NAME session RUNTIME_OUTPUT_DIRECTORY ${wine_dir})
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-session.in ${wine_dir}/session
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE
               @ONLY)
add_test(NAME wine.session-started COMMAND ${wine_dir}/session start)
add_test(NAME wine.session-ended COMMAND ${wine_dir}/session stop)
set_tests_properties(wine.session-started PROPERTIES FIXTURES_SETUP wine.session)
set_tests_properties(wine.session-ended PROPERTIES FIXTURES_CLEANUP wine.session)
set_property(GLOBAL PROPERTY VARNEK_WINE_SESSION wine.session)
set(VARNEK_PLATFORM_TITLE "Wine's GDI" PARENT_SCOPE)  # run-probes' titles
