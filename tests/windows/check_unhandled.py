"""A program run in the frame in which MinGW builds run main
(tests/windows/unhandled.cc): its own exit status comes through, and an
exception that a top-level filter answers with "continue execution" lets the
run go on to its end, the frame taking that answer itself: the filter is
asked once (a frame that passed the exception on instead would have the
system's last handler ask it again, and the run would still go on).

usage: check_unhandled.py -- [emulator...] windows-unhandled"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from harness import Checker, run_to_file, split_command, status_text  # noqa: E402

RUNS = [
    # arguments          exit status  standard output
    (["status", "0"],    0,           b""),
    (["status", "7"],    7,           b""),
    (["status", "42"],   42,          b""),
    (["continue", "5"],  5,           b"raising\ncontinued; the filter was asked 1 time(s)\n"),
]

_, command = split_command(sys.argv[1:])
checker = Checker("unhandled exceptions and main's exit status")
for arguments, status, output in RUNS:
    got, out, err = run_to_file(command + arguments)
    foreign = [line for line in err.splitlines() if not line.startswith(b"wine: ")]
    checker.check(got == status, f"{' '.join(arguments)}: {status_text(got)}, expected {status}")
    checker.check(out.replace(b"\r\n", b"\n") == output and not foreign,
                  f"{' '.join(arguments)}: stdout {out!r}, expected {output!r}; stderr {err[:200]!r}")
checker.finish()
