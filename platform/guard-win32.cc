// The access-violation guard on Windows: the body runs in a frame whose filter
// takes 0xC0000005 only, with the semantics of __except. An access violation
// that a called platform function handles itself never reaches it; any other
// exception code is passed on, to the default handling that ends the process.
#include "platform.h"
#include "seh-frame.h"

namespace {

LONG accessViolationOnly(EXCEPTION_POINTERS *exception) {
  return exception->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION
             ? EXCEPTION_EXECUTE_HANDLER
             : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

bool run_guarded(void (*body)(void *context), void *context) {
  return run_in_frame(body, context, accessViolationOnly);
}
