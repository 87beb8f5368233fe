// The one header the probes include: the platform's colour-space calls and
// records, the access-violation guard and the report stream.
//
// Windows builds take the SDK's own declarations. Builds against the stand-in
// or a scripted test double (VARNEK_OWN_DECLARATIONS) take ours, which declare
// the same names with the same widths.
#ifndef VARNEK_PLATFORM_H
#define VARNEK_PLATFORM_H

#ifdef VARNEK_OWN_DECLARATIONS
#include "gdi-decls.h"
#else
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

// Runs body(context) inside the access-violation guard. Returns true when the
// body ran to its end, false when an access violation (0xC0000005 on Windows,
// a kernel-reported bad-address fault elsewhere) was raised inside it: the rest
// of the body is then abandoned. Any other exception or signal is left to the
// platform's default handling, which ends the process.
bool run_guarded(void (*body)(void *context), void *context);

// The report stream on standard output, in text mode: every LF goes out as
// CR LF. Unbuffered on a console; elsewhere collected in a 512-byte buffer.
// A failed write does not stop the run: every later write is still tried,
// and what was written stays. report_close tells whether any failed.
void report_open();
// The printf conventions of the Windows C runtime: int and long are 32-bit, so
// "%ld" and "%08lX" take LONG and DWORD. Conversions: %d %u %ld %lu %08lX %s.
// Where those are the compiler's own conventions (GCC and clang building for
// Windows on the SDK's declarations) it checks every call's format against its
// arguments; elsewhere long is wider than our LONG, and the Windows builds of
// the same sources check the same calls.
#if defined(_WIN32) && defined(__GNUC__) && !defined(VARNEK_OWN_DECLARATIONS)
#define VARNEK_REPORT_FORMAT(format_index, first_argument) \
  __attribute__((format(printf, format_index, first_argument)))
#else
#define VARNEK_REPORT_FORMAT(format_index, first_argument)
#endif
void report_printf(const char *format, ...) VARNEK_REPORT_FORMAT(1, 2);
// The exit status of a run whose report could not be written in full: 74,
// the I/O error of BSD's sysexits.h.
constexpr int report_not_written = 74;
// Writes out what the buffer still holds; called at the normal end of the run.
// Returns the run's exit status: 0 when the whole report was written, else
// report_not_written, after one line on standard error that says why (the
// report itself gains nothing).
int report_close();

#endif
