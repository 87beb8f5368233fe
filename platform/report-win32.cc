// The report stream on Windows: the C runtime's own standard output, in the
// text mode it starts in, so the runtime writes every LF as CR LF.
//
// On a console (a handle for which GetConsoleMode succeeds; the runtime's
// isatty is also true for NUL and serial ports) the stream stays in the
// runtime's own mode. There both runtimes give each printf a buffer of its own
// for the length of the call, msvcrt.dll's _stbuf and the UCRT's temporary
// buffering, so each print reaches the console at once, in one write. (Set to
// _IONBF, the stream would get no such buffer, and one write a character.)
// Anything else gets a 512-byte buffer, written out when full and at the
// normal end. A failed write (a failed WriteFile: a full disk, a closed
// handle, a pipe whose reader is gone) is dropped by the runtime and the run
// goes on; the stream's error flag, which stays set, tells it at the end.
#include "platform.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace {

char buffer[512];
bool failed = false;
int failedErrno = 0;        // errno as the first failed write left it
DWORD failedLastError = 0;  // and the last-error value of its WriteFile

void noteFailure() {
  if (!failed && ferror(stdout) != 0) {
    failed = true;
    failedErrno = errno;
    failedLastError = GetLastError();
  }
}

// A pipe whose reader is gone: being closed (232), broken (109), or no longer
// connected (233, Wine's answer).
bool readerGone(DWORD lastError) {
  return lastError == ERROR_NO_DATA || lastError == ERROR_BROKEN_PIPE ||
         lastError == ERROR_PIPE_NOT_CONNECTED;
}

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// The runtime's own formatter, and its buffering of each call: MinGW-w64's
// headers send vprintf to a formatter of MinGW's own instead.
VARNEK_REPORT_FORMAT(1, 0) int runtimePrint(const char *format, va_list arguments) {
#if defined(__MINGW32__) && defined(_UCRT)
  return __stdio_common_vfprintf(0, stdout, format, nullptr, arguments);
#elif defined(__MINGW32__)
  return __ms_vprintf(format, arguments);  // msvcrt.dll's vprintf
#else
  return vprintf(format, arguments);
#endif
}

}  // namespace

void report_open() {
  if (!isConsole(GetStdHandle(STD_OUTPUT_HANDLE))) {
    (void)setvbuf(stdout, buffer, _IOFBF,
                  sizeof buffer);  // on failure the runtime's own mode stays
  }
}

void report_printf(const char *format, ...) {  // NOLINT(cert-dcl50-cpp): printf-style by design
  va_list arguments;
  va_start(arguments, format);
  (void)runtimePrint(format, arguments);
  va_end(arguments);
  noteFailure();
}

int report_close() {
  (void)fflush(stdout);
  noteFailure();
  if (!failed) return 0;
  const char *why = failedErrno == EPIPE || readerGone(failedLastError)
                        ? "the reader closed the pipe"
                    : failedErrno != 0 ? strerror(failedErrno)
                                       : "the write failed";
  (void)fprintf(stderr, "the report could not be written in full (%s)\n", why);
  return report_not_written;
}
