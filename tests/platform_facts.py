"""What the platform does on its own when a Windows program ends, set aside in
one place so that the tests check only what the programs do.

Two things decide it:
- the C runtime the build links, which the build tells the test in
  VARNEK_C_RUNTIME: "msvcrt" (msvcrt.dll), "ucrt" (the Universal C Runtime,
  release) or "ucrt-debug" (Visual Studio's debug UCRT, a Debug build);
- where the program runs: on Windows itself, or under Wine. The test drivers
  run on the build machine, so a driver on Windows runs the programs there
  (unless that Windows is Wine: its ntdll says so), and a driver on any
  other system runs them through the build's emulator, which is Wine."""
import os
import sys

RUNTIMES = ("msvcrt", "ucrt", "ucrt-debug")
FAST_FAIL = 0xC0000409  # STATUS_STACK_BUFFER_OVERRUN, the status of a fast fail


def c_runtime():
    runtime = os.environ.get("VARNEK_C_RUNTIME", "")
    if runtime not in RUNTIMES:
        raise SystemExit(f"VARNEK_C_RUNTIME is {runtime!r}, expected one of {', '.join(RUNTIMES)}: "
                         "run this test through ctest, which sets it from the build")
    return runtime


def runs_under_wine():
    if sys.platform != "win32":
        return True
    import ctypes
    return hasattr(ctypes.WinDLL("ntdll"), "wine_get_version")


def exception_status(code):
    """The exit status of a program that an unhandled exception ends: the
    code itself on Windows; under Wine its low byte, all that a Linux exit
    status holds."""
    return code & 0xFF if runs_under_wine() else code


def abort_end():
    """How abort() ends a program of this build here: (its exit status,
    None) where it is known, (None, why) where the test cannot run it."""
    runtime = c_runtime()
    if runs_under_wine():
        # Wine's abort() is the same in its msvcrt.dll and its UCRT: it ends
        # the process with status 3 (seen with Wine 8 here, and with Wine 10).
        return 3, None
    if runtime == "msvcrt":
        return 3, None
    if runtime == "ucrt":
        # A release UCRT's abort() ends by fast fail, with no status of its own.
        return FAST_FAIL, None
    return None, ("the debug UCRT's abort() asks what to do in a window, and waits: "
                  "abort() is checked in a release build")


def where():
    """The platform in words, for the tests' messages."""
    return f"{c_runtime()} under {'Wine' if runs_under_wine() else 'Windows'}"
