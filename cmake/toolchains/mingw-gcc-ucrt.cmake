# 64-bit Windows (x86-64) with MinGW-w64 GCC against the Universal C Runtime
# (ucrtbase.dll, reached through the api-ms-win-crt-* DLLs) in place of
# msvcrt.dll. Debian's MinGW-w64 ships the UCRT's import library (libucrt.a)
# beside msvcrt's, but its GCC driver links msvcrt by default: the build links
# with a copy of the driver's settings (-dumpspecs) that names the UCRT instead,
# made here, and compiles with the UCRT's macros for the headers.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VARNEK_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
set(CMAKE_CXX_COMPILER ${VARNEK_MINGW_TRIPLE}-g++-posix)
set(VARNEK_C_RUNTIME ucrt)

set(driver_settings ${CMAKE_BINARY_DIR}/ucrt-driver-settings)
if(NOT EXISTS ${driver_settings})
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpspecs OUTPUT_VARIABLE msvcrt_settings
                  RESULT_VARIABLE dumped)
  if(NOT dumped EQUAL 0 OR NOT msvcrt_settings MATCHES "-lmsvcrt")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} -dumpspecs gave no settings that name -lmsvcrt")
  endif()
  string(REPLACE "-lmsvcrt" "-lucrt" ucrt_settings "${msvcrt_settings}")
  file(WRITE ${driver_settings} "${ucrt_settings}")
endif()
set(CMAKE_CXX_FLAGS_INIT "-D_UCRT -D__MSVCRT_VERSION__=0xE00")
# Debian's winpthreads, which GCC's runtime calls where it needs threads, was
# built for msvcrt.dll and calls its _setjmp; the UCRT names the same function
# __intrinsic_setjmp.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-specs=${driver_settings} -Wl,--defsym=_setjmp=__intrinsic_setjmp")
