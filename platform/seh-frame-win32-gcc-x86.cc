// The frame for GCC on 32-bit x86, which has no __try: an exception
// registration record of our own on the thread's chain at fs:0, for as long as
// the body runs. When the filter takes an exception, RtlUnwind calls the
// handlers of the records above ours to unwind (their termination handlers
// run) and takes them off the chain; then the run jumps back into
// run_in_frame, leaving the system's dispatch code where it stood, as
// __except does, and our record leaves the chain.
#include "seh-frame.h"

namespace {

// The records of the chain begin with the next one's address and the
// handler's; ours holds what its handler needs besides.
struct Frame {
  Frame *next;
  EXCEPTION_DISPOSITION(__cdecl *handler)(EXCEPTION_RECORD *, void *, CONTEXT *, void *);
  ExceptionFilter filter;
  void *resume[5];  // __builtin_setjmp's buffer: five words
};

Frame *chainHead() {
  Frame *head;
  __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

void setChainHead(Frame *head) { __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory"); }

EXCEPTION_DISPOSITION __cdecl frameHandler(EXCEPTION_RECORD *record, void *establisher,
                                           CONTEXT *context, void * /*dispatcher*/) {
  auto *frame = static_cast<Frame *>(establisher);
  if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0) {
    return ExceptionContinueSearch;  // unwinding past us: nothing of ours to undo
  }
  EXCEPTION_POINTERS exception{record, context};
  const LONG verdict = frame->filter(&exception);
  if (verdict == EXCEPTION_CONTINUE_EXECUTION) return ExceptionContinueExecution;
  if (verdict != EXCEPTION_EXECUTE_HANDLER) return ExceptionContinueSearch;
  RtlUnwind(frame, nullptr, record, nullptr);
  __builtin_longjmp(frame->resume, 1);
}

}  // namespace

extern "C" bool run_in_frame(void (*body)(void *context), void *context, ExceptionFilter filter) {
  Frame frame{chainHead(), frameHandler, filter, {}};
  // Read through volatile after the jump: the registers held then are not
  // those of the body's call.
  volatile Frame &kept = frame;
  if (__builtin_setjmp(frame.resume) != 0) {
    setChainHead(kept.next);
    return false;
  }
  setChainHead(&frame);
  body(context);
  setChainHead(kept.next);
  return true;
}
