// MinGW builds: varnek-compare runs wherever the probes beside it run,
// Windows XP included. The MinGW-w64 threads library that GCC's C++ runtime
// links in imports GetTickCount64, which Windows has only since Vista, and a
// program importing a function its Windows lacks does not start at all. The
// import is answered here instead: kernel32's own function where it has one,
// else GetTickCount widened.
#include <windows.h>

namespace {

ULONGLONG WINAPI tickCount64() {
  using Function = ULONGLONG(WINAPI *)();
  static const auto own = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount64")));
  return own != nullptr ? own() : GetTickCount();
}

}  // namespace

// The import's pointer, under the name the import library would give it.
#if defined(__x86_64__)
extern "C" ULONGLONG(WINAPI *const tickCount64Import)() __asm__("__imp_GetTickCount64");
#else
extern "C" ULONGLONG(WINAPI *const tickCount64Import)() __asm__("__imp__GetTickCount64@0");
#endif
extern "C" ULONGLONG(WINAPI *const tickCount64Import)() = tickCount64;
