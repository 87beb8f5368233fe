// GCC on x86-64: a function written in assembly whose unwind data names a
// handler of the double's own for unwinding only (@unwind): the system calls
// it when it unwinds the frame, not while it dispatches the exception.
#include "unwound-fault.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {
void (*onUnwind)() = nullptr;  // one frame at a time in a run
}

extern "C" __attribute__((used)) EXCEPTION_DISPOSITION varnek_double_unwind_handler(
    EXCEPTION_RECORD *record, void * /*establisher*/, CONTEXT * /*context*/,
    void * /*dispatcher*/) {
  if ((record->ExceptionFlags & EXCEPTION_UNWIND) != 0 && onUnwind != nullptr) onUnwind();
  return ExceptionContinueSearch;
}

extern "C" void varnek_double_call_in_frame(void (*call)());

// varnek_double_call_in_frame(call: rcx)
__asm__(
    "  .text\n"
    "  .globl varnek_double_call_in_frame\n"
    "  .def varnek_double_call_in_frame; .scl 2; .type 32; .endef\n"
    "  .seh_proc varnek_double_call_in_frame\n"
    "varnek_double_call_in_frame:\n"
    "  subq $40, %rsp\n"
    "  .seh_stackalloc 40\n"
    "  .seh_endprologue\n"
    "  callq *%rcx\n"
    "  nop\n"
    "  addq $40, %rsp\n"
    "  retq\n"
    "  .seh_handler varnek_double_unwind_handler, @unwind\n"
    "  .seh_endproc\n");

void fault_in_frame_with_termination_handler(void (*fault)(), void (*on_unwind)()) {
  onUnwind = on_unwind;
  varnek_double_call_in_frame(fault);
  onUnwind = nullptr;
}
