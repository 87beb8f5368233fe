// Faults of other kinds on Windows: exceptions with codes other than the access
// violation's, which the guard's filter must pass on to the default handling.
#include "other-fault.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <cstring>

void raise_other_fault(const char *kind) {
  static const struct {
    const char *name;
    DWORD code;
  } kinds[] = {
      {"ill", EXCEPTION_ILLEGAL_INSTRUCTION},
      {"fpe", EXCEPTION_INT_DIVIDE_BY_ZERO},
      {"other", 0xE0564E4B},  // an application's own code
      // The four codes for which the MinGW-w64 runtime's own handlers
      // answer "continue execution".
      {"misalignment", EXCEPTION_DATATYPE_MISALIGNMENT},
      {"bounds", EXCEPTION_ARRAY_BOUNDS_EXCEEDED},
      {"fp-stack", EXCEPTION_FLT_STACK_CHECK},
      {"handle", EXCEPTION_INVALID_HANDLE},
      // The 32-bit loader's breakpoint under WoW64 (STATUS_WX86_BREAKPOINT),
      // which a debugger lets through once.
      {"wx86-breakpoint", 0x4000001F},
  };
  if (std::strcmp(kind, "abrt") == 0) std::abort();
  for (const auto &entry : kinds) {
    if (std::strcmp(entry.name, kind) == 0) RaiseException(entry.code, 0, 0, nullptr);
  }
}
