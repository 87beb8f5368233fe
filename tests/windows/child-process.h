// What the tests' small launchers (debugger.cc, explorer.cc) share: the
// command line the debugger is given to run, and the standard handles both
// pass on.
#ifndef VARNEK_TESTS_CHILD_PROCESS_H
#define VARNEK_TESTS_CHILD_PROCESS_H

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// What follows the program's own name on its command line, as the C runtime
// splits off the program name: up to the closing quote, or to white space.
inline wchar_t *commandLineAfterProgram() {
  wchar_t *line = GetCommandLineW();
  bool quoted = false;
  for (; *line != L'\0' && (quoted || (*line != L' ' && *line != L'\t')); ++line) {
    if (*line == L'"') quoted = !quoted;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

// An inheritable copy of a standard handle, for the child.
inline HANDLE inheritable(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                      DUPLICATE_SAME_ACCESS) == 0) {
    return handle;
  }
  return copy;
}

// Startup information (STARTUPINFOA or STARTUPINFOW) that hands the child
// this program's standard handles.
template <typename StartupInfo>
StartupInfo startupWithOwnHandles() {
  StartupInfo startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable(STD_INPUT_HANDLE);
  startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
  startup.hStdError = inheritable(STD_ERROR_HANDLE);
  return startup;
}

#endif
