// GCC on 32-bit x86: an exception registration record of the double's own on
// the thread's chain at fs:0, whose handler does nothing when an exception is
// dispatched and calls on_unwind() when the record is unwound.
#include "unwound-fault.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

struct Registration {
  Registration *next;
  EXCEPTION_DISPOSITION(__cdecl *handler)(EXCEPTION_RECORD *, void *, CONTEXT *, void *);
  void (*onUnwind)();
};

Registration *chainHead() {
  Registration *head;
  __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

void setChainHead(Registration *head) {
  __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}

EXCEPTION_DISPOSITION __cdecl unwindHandler(EXCEPTION_RECORD *record, void *establisher,
                                            CONTEXT * /*context*/, void * /*dispatcher*/) {
  if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0) {
    static_cast<Registration *>(establisher)->onUnwind();
  }
  return ExceptionContinueSearch;
}

}  // namespace

void fault_in_frame_with_termination_handler(void (*fault)(), void (*on_unwind)()) {
  Registration registration{chainHead(), unwindHandler, on_unwind};
  setChainHead(&registration);
  fault();
  setChainHead(registration.next);
}
