// MinGW builds: main runs inside a frame that gives every exception no frame
// of the program handled to Windows' own default handling, never to the
// MinGW-w64 runtime's. That runtime calls main inside a handler of its own
// (x86-64) and installs its own top-level filter (x86 and x86-64); for four
// codes (0x80000002 datatype misalignment, 0xC000008C array bounds exceeded,
// 0xC0000092 floating-point stack check, 0xC0000008 invalid handle) they answer
// "continue execution", so that a raised exception let the run go on and a
// faulting instruction would fault again forever. The linker sends the
// runtime's call of main here (--wrap=main).
#include "platform.h"
#include "seh-frame.h"

// NOLINTNEXTLINE(bugprone-reserved-identifier): the linker's name for the program's own main
extern "C" int __real_main(int argc, char **argv, char **envp);

namespace {

struct MainCall {
  int argc;
  char **argv;
  char **envp;
  int status;
};

void callMain(void *context) {
  auto &call = *static_cast<MainCall *>(context);
  call.status = __real_main(call.argc, call.argv, call.envp);
}

// With a debugger attached, Windows gives it a second chance at an exception
// that nothing handled before the process ends; this asks for that chance.
// It returns only where there is no such call.
void secondChance(EXCEPTION_POINTERS *exception) {
  using RaiseException = LONG(NTAPI *)(EXCEPTION_RECORD *, CONTEXT *, BOOLEAN firstChance);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const FARPROC found = ntdll != nullptr ? GetProcAddress(ntdll, "NtRaiseException") : nullptr;
  if (found == nullptr) return;
  // Through void (*)(), the type that converts to any function pointer's.
  const auto raise = reinterpret_cast<RaiseException>(reinterpret_cast<void (*)()>(found));
  raise(exception->ExceptionRecord, exception->ContextRecord, FALSE);
}

// What Windows does with an exception that no frame handled: the
// unhandled-exception filter (error reporting; it declines when a debugger is
// attached, which then gets its second chance), then the end of the process
// with the exception's code as its exit status. The process is terminated,
// not exited: no DLL hears of it, so the C runtime writes out no buffer.
LONG endAsUnhandled(EXCEPTION_POINTERS *exception) {
  const LONG verdict = UnhandledExceptionFilter(exception);
  if (verdict == EXCEPTION_CONTINUE_EXECUTION) return verdict;
  if (verdict == EXCEPTION_CONTINUE_SEARCH) secondChance(exception);
  (void)TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_CONTINUE_SEARCH;  // not reached
}

}  // namespace

// NOLINTNEXTLINE(bugprone-reserved-identifier): the linker's name for the wrapped main
extern "C" int __wrap_main(int argc, char **argv, char **envp) {
  // The runtime's top-level filter would answer for the same four codes.
  (void)SetUnhandledExceptionFilter(nullptr);
  MainCall call{argc, argv, envp, 0};
  (void)run_in_frame(callMain, &call, endAsUnhandled);
  return call.status;
}
