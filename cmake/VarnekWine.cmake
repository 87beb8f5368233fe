# Running the Windows programs of a cross build under Wine: a wrapper script,
# build/PRESET/wine/run, becomes the cross-compiling emulator. It gives the
# build tree its own Wine prefix (32-bit programs need a 32-bit one), created
# here once, up front, so that tests started in parallel never race to create
# it and no run prints Wine's first-start messages.
#
# Whether this host can run them at all is found out here, at every
# configure, and said in one line. Hosts differ: some kernels cannot execute
# 32-bit programs, and Wine's 32-bit loader never starts there. Where the
# programs cannot run, VARNEK_CANNOT_RUN says why, the build and the package
# are made as everywhere, and the tests that would run a program are reported
# as skipped with that reason.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(loader wine64)
  set(wine_arch win64)
  set(bits 64)
else()
  set(loader wine)
  set(wine_arch win32)
  set(bits 32)
endif()

# Only for testing this detection on a host that can run 32-bit programs: the
# 32-bit loader is tried as a file that no kernel executes, so it fails here
# as the real one fails on a host without 32-bit execution.
option(VARNEK_ASSUME_NO_32BIT "Treat this host as one that cannot execute 32-bit programs" OFF)

set(wine_dir ${CMAKE_BINARY_DIR}/wine)
set(VARNEK_WINE_PREFIX ${wine_dir}/prefix)
set(wine_run ${wine_dir}/run)
find_program(VARNEK_WINE ${loader} PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(VARNEK_WINE ${loader})
find_program(VARNEK_WINESERVER wineserver PATHS /usr/lib/wine)
if(NOT VARNEK_WINE OR NOT VARNEK_WINESERVER)
  set(cannot_run "Wine (${loader} and wineserver) is not installed")
else()
  set(tried ${VARNEK_WINE})
  if(VARNEK_ASSUME_NO_32BIT AND bits EQUAL 32)
    set(tried ${wine_dir}/loader-no-kernel-runs)
    file(WRITE ${tried} "neither a script nor a program of any kind\n")
    file(CHMOD ${tried} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  endif()
  execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/wine-loader-check.py
                          ${tried} ${bits}
                  OUTPUT_VARIABLE loader_check OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(loader_check MATCHES "^does not start: (.*)")
    set(cannot_run "${CMAKE_MATCH_1}")
  elseif(NOT loader_check MATCHES "^starts: ")
    set(cannot_run "Wine's loader could not be tried (${loader_check})")
  endif()
endif()

if(cannot_run)
  message(STATUS "Wine: the programs of this build do not run on this host, and the tests that "
                 "run them are reported as skipped: ${cannot_run}")
  set(VARNEK_CANNOT_RUN "${cannot_run}" CACHE INTERNAL "")
  unset(CMAKE_CROSSCOMPILING_EMULATOR CACHE)
  file(REMOVE ${wine_run})
  return()
endif()
string(REGEX REPLACE "^starts: " "" wine_version "${loader_check}")
message(STATUS "Wine: this host runs the ${bits}-bit programs of this build (${wine_version}, ${VARNEK_WINE})")

configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${wine_run}
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE
               @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${wine_run} CACHE FILEPATH "Runs the Windows programs")
set(VARNEK_PLATFORM_TITLE "Wine's GDI" PARENT_SCOPE)  # run-probes' titles

set(stamp ${wine_dir}/prefix.done)
if(NOT EXISTS ${stamp})
  message(STATUS "Creating the Wine prefix ${VARNEK_WINE_PREFIX} (${wine_arch})")
  file(REMOVE_RECURSE ${VARNEK_WINE_PREFIX})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEARCH=${wine_arch} ${wine_run} wineboot -i
                  RESULT_VARIABLE boot_result OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${VARNEK_WINE_PREFIX}
                          ${VARNEK_WINESERVER} -w)
  if(NOT boot_result EQUAL 0)
    message(FATAL_ERROR "wineboot failed (${boot_result}) in ${VARNEK_WINE_PREFIX}, although "
                        "${VARNEK_WINE} starts on this host")
  endif()
  file(TOUCH ${stamp})
endif()
