// The frame for GCC on x86-64, which has no __try: run_in_frame is written in
// assembly, with unwind data that names __C_specific_handler, the handler
// that MSVC's __try/__except uses, and a scope table of one entry: the call of
// the body, its filter, and where the run goes on when the filter takes an
// exception. __C_specific_handler then unwinds the frames between the
// exception and ours with RtlUnwindEx, so their termination handlers run, and
// resumes at that place with our frame's stack.
//
// The scope table names one filter; the frame's own is kept in the frame, at
// 32 bytes above the stack pointer that the system reports as the frame's
// (its "establisher frame"), where varnek_scope_filter finds it.
#include "seh-frame.h"

extern "C" __attribute__((used)) LONG varnek_scope_filter(EXCEPTION_POINTERS *exception,
                                                          void *establisherFrame) {
  const auto filter =
      *reinterpret_cast<ExceptionFilter *>(static_cast<char *>(establisherFrame) + 32);
  return filter(exception);
}

// run_in_frame(body: rcx, context: rdx, filter: r8). The nop keeps the body's
// return address, the place the system looks up in the scope table, inside
// the scope.
__asm__(
    "  .text\n"
    "  .globl run_in_frame\n"
    "  .def run_in_frame; .scl 2; .type 32; .endef\n"
    "  .seh_proc run_in_frame\n"
    "run_in_frame:\n"
    "  subq $56, %rsp\n"  // the callee's 32-byte home area, the filter, alignment
    "  .seh_stackalloc 56\n"
    "  .seh_endprologue\n"
    "  movq %r8, 32(%rsp)\n"
    "  movq %rcx, %rax\n"
    "  movq %rdx, %rcx\n"
    "1:\n"
    "  callq *%rax\n"
    "  nop\n"
    "2:\n"
    "  movl $1, %eax\n"
    "  addq $56, %rsp\n"
    "  retq\n"
    "3:\n"  // the filter took an exception
    "  xorl %eax, %eax\n"
    "  addq $56, %rsp\n"
    "  retq\n"
    "  .seh_handler __C_specific_handler, @except\n"
    "  .seh_handlerdata\n"
    "  .long 1\n"
    "  .rva 1b, 2b, varnek_scope_filter, 3b\n"
    "  .text\n"
    "  .seh_endproc\n");
