"""The rule by which a test's check that a program wrote nothing on stderr
sets aside what Wine itself writes about a process (harness.program_stderr),
and the marks of Wine's own failure signatures: each kind of Wine's lines is
set aside under Wine and only there, and every other line still counts.

usage: check_platform_lines.py"""
import contextlib
import io
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Checker, program_stderr  # noqa: E402

UNDER_WINE = ["/build/mingw-gcc/wine/run", "/build/mingw-gcc/bin/varnek1.exe"]
NATIVE = ["/build/default/bin/varnek1"]

LINES = [
    # what                                the line on stderr                                      Wine's?
    ("Wine's own message",                b"wine: Unhandled page fault on write access to 0000000000000001 "
                                          b"at address 0000000140002C3F (thread 03d4), starting debugger...\n",
                                                                                                       True),
    ("a fixme with a process id",         b"0124:fixme:ntdll:init_cpu_info Unknown CPU vendor\n",      True),
    ("an err with process and thread",    b"0024:0028:err:module:import_dll Library X not found\n",    True),
    ("a warn without ids",                b"warn:seh:dispatch_exception unhandled\n",                  True),
    ("an err without ids",                b"err:winediag:nodrv_CreateWindow Application tried\n",      True),
    ("the XDG_RUNTIME_DIR complaint",     b"error: XDG_RUNTIME_DIR is invalid or not set in the environment.\n",
                                                                                                       True),
    ("Wine's server refusing a client",   b"wine client error:0: write: Bad file descriptor\n",        True),
    ("the program's own line",            b"varnek1: something went wrong\r\n",                        False),
    ("a line that names wine later",      b"error: the wine: prefix is not ours\n",                    False),
    ("a fixme not at the line's start",   b"note 0124:fixme:ntdll:x\n",                                False),
    ("an error of another kind",          b"error: XDG_RUNTIME_DIR is set\n",                          False),
    ("a word like a channel, no colon",   b"fixme later\n",                                            False),
]

checker = Checker("platform-lines")
for what, line, wines in LINES:
    got = program_stderr(UNDER_WINE, line)
    checker.check(got == (b"" if wines else line),
                  f"{what}: under Wine {line!r} gave {got!r}, expected {'nothing' if wines else 'itself'}")
    checker.check(program_stderr(NATIVE, line) == line,
                  f"{what}: a native program's stderr lost {line!r}")

# Mixed together, only the program's own lines are left, in their order.
mixed = b"".join(line for _, line, _ in LINES)
own = b"".join(line for _, line, wines in LINES if not wines)
checker.same(program_stderr(UNDER_WINE, mixed), own, "mixed stderr under Wine")
checker.same(program_stderr(NATIVE, mixed), mixed, "mixed stderr of a native program")

# Wine's signature: a program under Wine that ends non-zero having written
# nothing at all is marked; an end with any output, or a native one, is not.
SIGNATURES = [
    # command      status  stdout   stderr                   marked?
    (UNDER_WINE,   1,      b"",     b"",                     True),
    (UNDER_WINE,   1,      b"",     LINES[0][1],             False),
    (UNDER_WINE,   1,      b"x",    b"",                     False),
    (UNDER_WINE,   0,      b"",     b"",                     False),
    (NATIVE,       1,      b"",     b"",                     False),
]
for command, status, out, err, marked in SIGNATURES:
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        harness._finished(command, status, out, err)  # pylint: disable=protected-access
    got = harness.WINE_SIGNATURE in printed.getvalue()
    checker.check(got == marked, f"{command[0]} ended {status} with stdout {out!r}, stderr {err[:20]!r}: "
                                 f"{'marked' if got else 'not marked'} as Wine's signature")
# cmd under Wine that cannot start a program that is there is marked too;
# one that is not there, or a cmd not under Wine, is not.
with tempfile.NamedTemporaryFile(suffix=".exe") as there:
    windows = "Z:" + there.name.replace("/", "\\")
    STARTS = [
        # command      stderr                                                          marked?
        (UNDER_WINE,   f"Can't recognize '\"{windows}\" ' as an internal or external command, or batch script.\r\n",
         True),
        (UNDER_WINE,   f"'{windows}' is not recognized as an internal or external command,\r\n",  True),
        (UNDER_WINE,   "Can't recognize '\"Z:\\nowhere\\gone.exe\" ' as an internal or external command.\r\n",
         False),
        (NATIVE,       f"Can't recognize '\"{windows}\" ' as an internal or external command.\r\n", False),
    ]
    for command, said, marked in STARTS:
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            harness.mark_start_failures(command, said.encode("latin-1"))
        got = harness.WINE_SIGNATURE in printed.getvalue()
        checker.check(got == marked, f"{command[0]}, stderr {said!r}: {'marked' if got else 'not marked'} as "
                                     "Wine's signature")
# Wine's loader that cannot start the program it was given (cmd among them)
# says so through its start.exe, first thing on stdout; the same words later
# in the output, or from a native program, are not its.
CANNOT_START = (b"Application could not be started, or no application associated with the specified file.\n"
                b"ShellExecuteEx failed: Internal error.\n\n")
LOADER = [
    # command      stdout                     stderr          marked?
    (UNDER_WINE,   CANNOT_START,              b"",            True),
    (UNDER_WINE,   b"",                       CANNOT_START,   True),
    (UNDER_WINE,   b"collect: " + CANNOT_START, b"",          False),
    (UNDER_WINE,   CANNOT_START[:60],         b"",            False),
    (NATIVE,       CANNOT_START,              b"",            False),
]
for command, out, err, marked in LOADER:
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        harness.mark_start_failures(command, err, out)
    got = harness.WINE_SIGNATURE in printed.getvalue()
    checker.check(got == marked, f"{command[0]}, stdout {out[:30]!r}, stderr {err[:30]!r}: "
                                 f"{'marked' if got else 'not marked'} as Wine's signature")
checker.finish()
