// Holds Wine's session open for the tests of a cross build (wine/session,
// made from cmake/wine-session.in): while a program with a window lives, Wine
// keeps its server, services and desktop up, so that each program a test
// starts finds them running instead of starting them as its own children,
// with the test's pipes. The window is message-only, which no broadcast
// reaches, and its messages are served all the same. It ends by itself after
// the seconds given (an hour when none), in case no one stops it.
#include <windows.h>

#include <cstdlib>

int main(int argc, char **argv) {
  DWORD seconds = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 3600;
  CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  DWORD deadline = GetTickCount() + seconds * 1000;
  for (;;) {
    LONG left = static_cast<LONG>(deadline - GetTickCount());
    if (left <= 0) return 0;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
}
