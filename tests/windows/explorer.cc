// Explorer's part in a double-click, for the tests of collect.cmd: copied as
// explorer.exe, it runs the command line it is given as its one argument, as
// Explorer runs a .cmd file that it opens (cmd.exe /c ""FILE" "), waits for
// it and exits with its exit status; 125 when it cannot start it. The child
// inherits the standard handles.
//
// Windows' cmd.exe gives its own command line as %CMDCMDLINE%; Wine's has no
// such variable, so this sets one to the command line it runs, which is what
// Windows' cmd gives. (Where a cmd has its own, its own is what it reads.)
//
// usage: explorer "COMMAND LINE"
#include <stdio.h>

#include "child-process.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    (void)fputs("usage: explorer \"COMMAND LINE\"\n", stderr);
    return 125;
  }
  (void)SetEnvironmentVariableA("CMDCMDLINE", argv[1]);
  STARTUPINFOA startup = startupWithOwnHandles<STARTUPINFOA>();
  PROCESS_INFORMATION process{};
  if (CreateProcessA(nullptr, argv[1], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &process) == 0) {
    (void)fprintf(stderr, "explorer: cannot start %s (error %lu)\n", argv[1],
                  static_cast<unsigned long>(GetLastError()));
    return 125;
  }
  (void)WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 125;
  (void)GetExitCodeProcess(process.hProcess, &status);
  (void)CloseHandle(process.hThread);
  (void)CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
