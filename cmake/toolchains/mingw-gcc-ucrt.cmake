# 64-bit Windows (x86-64) with MinGW-w64 GCC, its programs on the Universal C
# Runtime (ucrtbase.dll, reached through the api-ms-win-crt-* DLLs) in place of
# msvcrt.dll. Debian's MinGW-w64 ships the UCRT's import library (libucrt.a)
# beside msvcrt's, but its GCC driver always links -lmsvcrt: a folder in which
# that name is the UCRT's import library goes first on the library path of
# each program that links varnek_runtime (the probes, varnek-facts and the
# tests built like them; platform/win32.cmake), which also compile with the
# UCRT's macros for the headers. varnek-compare, an ordinary C++ program, stays
# on msvcrt.dll: Debian's libstdc++ was built for it.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VARNEK_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
set(CMAKE_CXX_COMPILER ${VARNEK_MINGW_TRIPLE}-g++-posix)
set(VARNEK_C_RUNTIME ucrt)

set(ucrt_as_msvcrt ${CMAKE_BINARY_DIR}/ucrt-as-msvcrt)
file(MAKE_DIRECTORY ${ucrt_as_msvcrt})
file(CREATE_LINK /usr/${VARNEK_MINGW_TRIPLE}/lib/libucrt.a ${ucrt_as_msvcrt}/libmsvcrt.a SYMBOLIC)
set(VARNEK_UCRT_COMPILE_DEFINITIONS _UCRT __MSVCRT_VERSION__=0xE00)
# Debian's winpthreads, which GCC's runtime calls where it needs threads, was
# built for msvcrt.dll and calls its _setjmp; the UCRT names the same function
# __intrinsic_setjmp.
set(VARNEK_UCRT_LINK_OPTIONS -L${ucrt_as_msvcrt} LINKER:--defsym=_setjmp=__intrinsic_setjmp)
