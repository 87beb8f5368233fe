# 64-bit Windows (x86-64) with MinGW-w64 GCC against the Universal C Runtime
# (ucrtbase.dll, reached through the api-ms-win-crt-* DLLs) in place of
# msvcrt.dll. Debian's MinGW-w64 ships the UCRT's import library (libucrt.a)
# beside msvcrt's, but its GCC driver always links -lmsvcrt: the build puts a
# folder first on the library path in which that name is the UCRT's import
# library, and compiles with the UCRT's macros for the headers.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VARNEK_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
set(CMAKE_CXX_COMPILER ${VARNEK_MINGW_TRIPLE}-g++-posix)
set(VARNEK_C_RUNTIME ucrt)

set(ucrt_as_msvcrt ${CMAKE_BINARY_DIR}/ucrt-as-msvcrt)
file(MAKE_DIRECTORY ${ucrt_as_msvcrt})
file(CREATE_LINK /usr/${VARNEK_MINGW_TRIPLE}/lib/libucrt.a ${ucrt_as_msvcrt}/libmsvcrt.a SYMBOLIC)
set(CMAKE_CXX_FLAGS_INIT "-D_UCRT -D__MSVCRT_VERSION__=0xE00")
# Debian's winpthreads, which GCC's runtime calls where it needs threads, was
# built for msvcrt.dll and calls its _setjmp; the UCRT names the same function
# __intrinsic_setjmp.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${ucrt_as_msvcrt} -Wl,--defsym=_setjmp=__intrinsic_setjmp")
