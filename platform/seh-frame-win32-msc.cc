// The frame for compilers with structured exception handling: MSVC, and clang
// with -fms-extensions on the MinGW target (for x86-64; its 32-bit __try does
// not assemble in clang 14).
#include "seh-frame.h"

#ifdef __clang__
#pragma clang diagnostic ignored "-Wlanguage-extension-token"  // __try/__except are the point
#endif

extern "C" bool run_in_frame(void (*body)(void *context), void *context, ExceptionFilter filter) {
  __try {
    body(context);
  } __except (filter(GetExceptionInformation())) {
    return false;
  }
  return true;
}
