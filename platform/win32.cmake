# Windows builds (included from platform/CMakeLists.txt): the platform's own GDI
# and kernel libraries, the C runtime's standard output, and the guard that the
# compiler can build. Each program links statically, so that it imports from
# GDI32.dll, KERNEL32.dll and the C runtime's DLL (MinGW: msvcrt.dll) only,
# runs when copied alone onto a clean machine, and carries a version resource.

# The guard's frame: __try/__except where the compiler has it (MSVC; clang for
# x86-64, whose 32-bit __try does not assemble in clang 14); for GCC, a frame
# of our own, on the x86 chain at fs:0 or in x86-64 unwind data.
if(MSVC OR (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_SIZEOF_VOID_P EQUAL 8))
  set(frame seh-frame-win32-msc.cc)
  if(NOT MSVC)
    set_source_files_properties(seh-frame-win32-msc.cc PROPERTIES COMPILE_OPTIONS -fms-extensions)
  endif()
elseif(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(frame seh-frame-win32-gcc-x64.cc)
else()
  set(frame seh-frame-win32-gcc-x86.cc)
endif()

# The build's name (x86_64-mingw-gcc: the package's and collected reports'),
# the oldest Windows it runs on, which its target and subsystem versions allow,
# and the DLLs it may import: XP (5.1) for 32-bit x86 and XP x64 / Server 2003
# (5.2) for x86-64 with MinGW and msvcrt.dll, which every Windows has; Windows
# 7 SP1 with Visual Studio 2022's toolset, at its own subsystem version (6.0),
# and its static runtime; ARM64 Windows began with Windows 10, and the
# toolset's subsystem version for it is 6.2; Vista (6.0) with the UCRT, which
# Windows 10 and later have and which Vista SP2 to 8.1 get by an update.
if(MSVC_CXX_ARCHITECTURE_ID STREQUAL "ARM64")
  set(architecture arm64)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(architecture x86_64)
  set(windows 5.2 0x0502 "Windows XP x64 / Server 2003")
else()
  set(architecture x86)
  set(windows 5.1 0x0501 "Windows XP")
endif()
set(runtime_dlls msvcrt.dll)
set(needs "Each program needs nothing but itself (no runtime DLLs to install)")
if(MSVC)
  set(toolchain msvc)
  set(description "Visual Studio (MSVC), static C runtime")
  if(architecture STREQUAL "arm64")
    set(windows 6.2 0x0A00 "Windows 10 on ARM64")
  else()
    set(windows 6.0 0x0601 "Windows 7 SP1")
  endif()
  set(runtime_dlls)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(toolchain mingw-clang)
  set(description "clang and lld on the MinGW-w64 runtime")
elseif(VARNEK_C_RUNTIME STREQUAL "ucrt")
  set(toolchain mingw-gcc-ucrt)
  set(description "MinGW-w64 GCC on the Universal C Runtime")
  set(windows 6.0 0x0600 "Windows Vista SP2")
  set(runtime_dlls "ucrtbase.dll|api-ms-win-crt-*.dll")
  set(needs "The probes and varnek-facts.exe need the Universal C Runtime (ucrtbase.dll),\r\nwhich Windows 10 and later include and Windows Vista SP2 to 8.1 get with update\r\nKB2999226; varnek-compare.exe needs msvcrt.dll, which every Windows has")
else()
  set(toolchain mingw-gcc)
  set(description "MinGW-w64 GCC")
endif()
list(GET windows 0 subsystem)
list(GET windows 1 target_version)
list(GET windows 2 oldest)
set(VARNEK_BUILD ${architecture}-${toolchain} PARENT_SCOPE)
set(VARNEK_BUILD_DESCRIPTION "${description}, ${architecture}" PARENT_SCOPE)
set(VARNEK_OLDEST_WINDOWS ${oldest} PARENT_SCOPE)
set(VARNEK_SUBSYSTEM_VERSION ${subsystem} PARENT_SCOPE)
set(VARNEK_ALLOWED_DLLS GDI32.dll KERNEL32.dll ${runtime_dlls} PARENT_SCOPE)
# The package's two tools: varnek-facts reads the registry (ADVAPI32.dll) on
# the probes' runtime; varnek-compare, an ordinary C++ program, is on
# msvcrt.dll in every MinGW build, the UCRT one too (Debian's libstdc++ was
# built for it, and every Windows has it), and on nothing with MSVC's static
# runtime.
set(VARNEK_FACTS_DLLS ADVAPI32.dll KERNEL32.dll ${runtime_dlls} PARENT_SCOPE)
if(MSVC)
  set(VARNEK_COMPARE_DLLS KERNEL32.dll PARENT_SCOPE)
else()
  set(VARNEK_COMPARE_DLLS KERNEL32.dll msvcrt.dll PARENT_SCOPE)
endif()
set(VARNEK_PACKAGE_NEEDS "${needs}" PARENT_SCOPE)

# MSVC: the static C runtime (/MT), for every program of the build.
set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
set(CMAKE_MSVC_RUNTIME_LIBRARY ${CMAKE_MSVC_RUNTIME_LIBRARY} PARENT_SCOPE)

add_library(varnek_runtime STATIC guard-win32.cc ${frame} report-win32.cc)
target_compile_definitions(varnek_runtime PUBLIC _WIN32_WINNT=${target_version} WINVER=${target_version})
# What every program of ours carries, varnek-compare too: the oldest Windows
# it asks for, and the version resource.
add_library(varnek_windows_program INTERFACE)
target_link_libraries(varnek_runtime PUBLIC varnek_windows_program)
if(VARNEK_C_RUNTIME STREQUAL "ucrt")
  # The toolchain's UCRT, for the probes and every program built like them.
  target_compile_definitions(varnek_runtime PUBLIC ${VARNEK_UCRT_COMPILE_DEFINITIONS})
  target_link_options(varnek_runtime INTERFACE ${VARNEK_UCRT_LINK_OPTIONS})
endif()
if(NOT MSVC)
  string(REPLACE "." ";" subsystem_parts ${subsystem})
  list(GET subsystem_parts 0 major)
  list(GET subsystem_parts 1 minor)
  target_link_options(varnek_windows_program INTERFACE
                      LINKER:--major-subsystem-version,${major} LINKER:--minor-subsystem-version,${minor}
                      LINKER:--major-os-version,${major} LINKER:--minor-os-version,${minor})
  # Every program of a MinGW build, the probes and the tools and tests beside
  # them, links the runtime statically: nothing to install or find at run time.
  set(CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS} -static" PARENT_SCOPE)
  # main runs in a frame that leaves unhandled exceptions to Windows, not to
  # the MinGW-w64 runtime's handlers (unhandled-mingw.cc).
  target_sources(varnek_runtime PRIVATE unhandled-mingw.cc)
  target_link_options(varnek_runtime INTERFACE LINKER:--wrap=main)
endif()

configure_file(version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/version.rc @ONLY)
target_sources(varnek_windows_program INTERFACE ${CMAKE_CURRENT_BINARY_DIR}/version.rc)

add_library(varnek_windows_gdi INTERFACE)
target_link_libraries(varnek_windows_gdi INTERFACE gdi32)
set(VARNEK_GDI varnek_windows_gdi PARENT_SCOPE)

if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
  include(VarnekWine)
endif()
