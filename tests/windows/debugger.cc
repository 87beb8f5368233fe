// A small debugger for the tests: runs a program as its debuggee and passes
// every exception, first chance and second, on to the program's own handlers
// (DBG_EXCEPTION_NOT_HANDLED), as a person's debugger does when it only
// watches. With a debugger attached, Windows calls no top-level exception
// filter, so a guard that relied on one would let the access violation end
// the debuggee.
//
// usage: debugger PROGRAM [ARGUMENTS...]
// The debuggee inherits the standard handles and the environment. When
// VARNEK_DEBUGGER_LOG names a file, one line goes there for each breakpoint
// taken as the loader's ("loader breakpoint 80000003"), for each exception the
// debuggee raised ("first chance C0000005", "second chance C000008C") and for
// its end ("exit 00000000"). The loader's breakpoints, which a debugger
// answers itself: the system's as the debuggee starts and, for a 32-bit
// program under WoW64, the 32-bit loader's (STATUS_WX86_BREAKPOINT), each
// once; any other breakpoint is the debuggee's, passed on like every other
// exception. The debugger exits with the debuggee's exit status; 125 when it
// cannot start it, 124 when it loses it.
#include <stdio.h>
#include <stdlib.h>

#include "child-process.h"

namespace {

// The 32-bit loader's breakpoint under WoW64 (an NTSTATUS that windows.h leaves out).
constexpr DWORD kWx86Breakpoint = 0x4000001F;

FILE *openLog() {
  const char *path = getenv("VARNEK_DEBUGGER_LOG");
  return path == nullptr ? nullptr : fopen(path, "w");
}

void logLine(FILE *log, const char *what, DWORD value) {
  if (log == nullptr) return;
  (void)fprintf(log, "%s %08lX\n", what, static_cast<unsigned long>(value));
  (void)fflush(log);
}

void closeIfOpen(HANDLE handle) {
  if (handle != nullptr) (void)CloseHandle(handle);
}

}  // namespace

int main() {
  wchar_t *command = commandLineAfterProgram();
  if (*command == L'\0') {
    (void)fputs("usage: debugger PROGRAM [ARGUMENTS...]\n", stderr);
    return 125;
  }
  STARTUPINFOW startup = startupWithOwnHandles<STARTUPINFOW>();
  PROCESS_INFORMATION process{};
  if (CreateProcessW(nullptr, command, nullptr, nullptr, TRUE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                     nullptr, &startup, &process) == 0) {
    (void)fprintf(stderr, "debugger: cannot start the program (error %lu)\n",
                  static_cast<unsigned long>(GetLastError()));
    return 125;
  }
  FILE *log = openLog();
  bool loaderBreakpointSeen = false;
  bool wx86BreakpointSeen = false;
  for (;;) {
    DEBUG_EVENT event{};
    if (WaitForDebugEvent(&event, INFINITE) == 0) return 124;
    DWORD answer = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        closeIfOpen(event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        closeIfOpen(event.u.LoadDll.hFile);
        break;
      case EXCEPTION_DEBUG_EVENT: {
        const EXCEPTION_DEBUG_INFO &exception = event.u.Exception;
        const DWORD code = exception.ExceptionRecord.ExceptionCode;
        bool &seen = code == kWx86Breakpoint ? wx86BreakpointSeen : loaderBreakpointSeen;
        if ((code == EXCEPTION_BREAKPOINT || code == kWx86Breakpoint) && !seen) {
          seen = true;
          logLine(log, "loader breakpoint", code);
          break;
        }
        logLine(log, exception.dwFirstChance != 0 ? "first chance" : "second chance", code);
        answer = DBG_EXCEPTION_NOT_HANDLED;
        break;
      }
      case EXIT_PROCESS_DEBUG_EVENT: {
        const DWORD status = event.u.ExitProcess.dwExitCode;
        logLine(log, "exit", status);
        (void)ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
        return static_cast<int>(status);
      }
      default:
        break;
    }
    (void)ContinueDebugEvent(event.dwProcessId, event.dwThreadId, answer);
  }
}
