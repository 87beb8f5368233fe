// With __try/__finally (MSVC; clang with -fms-extensions on x86-64): the
// termination handler runs when the frame is left, also when a guard further
// out unwinds it.
#include "unwound-fault.h"

#ifdef __clang__
#pragma clang diagnostic ignored "-Wlanguage-extension-token"  // __try/__finally are the point
#endif

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

void fault_in_frame_with_termination_handler(void (*fault)(), void (*on_unwind)()) {
  __try {
    fault();
  } __finally {
    if (AbnormalTermination()) on_unwind();
  }
}
