// A program run as the probes are: in a MinGW build, inside the frame in which
// the runtime's call of main runs (platform/unhandled-mingw.cc). The probes
// always return 0, so only a program of its own shows that main's exit status
// comes through, and that an exception which a top-level filter (a debugger's,
// the system's) answers with "continue execution" lets the run go on.
//
// unhandled status N: returns N.
// unhandled continue N: sets a top-level filter that continues, raises an
//   exception with a code of its own, prints "continued" and how many times
//   the filter was asked, and returns N. The frame must take the filter's
//   answer itself: asked once. A frame that passed the exception on would
//   leave it to the system's last handler, which asks the filter again.
#include "platform.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

volatile long filterCalls = 0;

LONG WINAPI continueExecution(EXCEPTION_POINTERS * /*exception*/) {
  filterCalls = filterCalls + 1;
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    (void)fprintf(stderr, "usage: unhandled status|continue N\n");
    return 2;
  }
  const long status = strtol(argv[2], nullptr, 10);
  if (strcmp(argv[1], "continue") == 0) {
    (void)SetUnhandledExceptionFilter(continueExecution);
    printf("raising\n");
    (void)fflush(stdout);
    RaiseException(0xE0564E4B, 0, 0, nullptr);
    printf("continued; the filter was asked %ld time(s)\n", static_cast<long>(filterCalls));
    (void)fflush(stdout);
  }
  return static_cast<int>(status);
}
