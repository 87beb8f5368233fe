"""The report stream on Windows, run under Wine: where report_open buffers
standard output, and failed writes.

- A console (under Wine: a pseudo-terminal, for which it makes a console)
  stays in the C runtime's own mode, which gives each print a buffer of its
  own for the length of the call; a file, a pipe and a character device that
  the runtime's isatty calls a device but that is no console (/dev/null, as
  NUL is on Windows) get the 512-byte buffer. (What reaches a console cannot
  be seen under Wine: its runtime hands a console one character at a time.)
- A failed write (Wine turns one into a failed WriteFile): to a full disk,
  to a closed standard output, to a pipe with no reader and to a pipe whose
  reader closes it early, varnek1 and varnek-facts run to their end and end
  with exit status 74 and one line on stderr that says why.

usage: check_stream.py buffering|console STREAM_MODE_COMMAND... -- PROBE_COMMAND... -- FACTS_COMMAND...
The console group needs a pseudo-terminal and is skipped where there is none."""
import os
import subprocess
import sys
import tempfile
from typing import Callable, List, Tuple

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from harness import (PIPE_PAGE, Checker, program_stderr, require_pty, run_stdout_closed,  # noqa: E402
                     run_to_closing_reader, run_to_file, run_to_full_disk, run_to_no_reader, run_to_pipe,
                     run_to_pty, split_command)


def run_to_null(command):
    done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, check=False)
    return done.returncode, b"", program_stderr(command, done.stderr)


OUTPUTS = {
    # group: where standard output goes, how it runs there, what report_open makes of it
    "buffering": [
        ("a file", run_to_file, "buffered 512, isatty 0"),
        ("a pipe", run_to_pipe, "buffered 512, isatty 0"),
        ("/dev/null", run_to_null, "buffered 512, isatty 1"),
    ],
    "console": [
        ("a console", run_to_pty, "the runtime's own mode, isatty 1"),
    ],
}
NOT_WRITTEN = 74  # the exit status of a run whose report could not be written in full
FAILING: List[Tuple[str, Callable[..., Tuple[int, bytes, bytes]], str]] = [
    # where standard output goes, how it runs there, why the writes fail as the program says
    ("a full disk",              run_to_full_disk,      "No space left on device"),
    ("a closed standard output", run_stdout_closed,     "Bad file descriptor"),
    ("a pipe with no reader",    run_to_no_reader,      "the reader closed the pipe"),
    # varnek1's report outlasts the pipe; varnek-facts' lines fit in it, and all arrive
    ("a pipe closed early",      run_to_closing_reader, "the reader closed the pipe"),
]

options, commands = split_command(sys.argv[1:])
probe_command, facts_command = split_command(commands)
group, mode_command = options[0], options[1:]
if group == "console":
    require_pty()
checker = Checker(f"stream {group}")
with tempfile.TemporaryDirectory() as scratch:
    finding = os.path.join(scratch, "finding")
    for where, run, expected in OUTPUTS[group]:
        status, _, err = run(mode_command + [finding])
        with open(finding) as f:
            found = f.read().strip()
        checker.check(status == 0 and err == b"", f"{where}: status {status}, stderr {err[:200]!r}")
        checker.check(found == expected, f"{where}: {found!r}, expected {expected!r}")
if group == "buffering":
    for program, command in (("varnek1", probe_command), ("varnek-facts", facts_command)):
        whole_status, whole, _ = run_to_file(command)
        checker.check(whole_status == 0 and whole, f"{program} to a file: exit status {whole_status}, {whole[:100]!r}")
        for where, run, why in FAILING:
            label = f"{program} to {where}"
            status, out, err = run(command)
            checker.check(whole.startswith(out), f"{label}: what arrived is not a beginning of its output: {out[:100]!r}")
            if run is run_to_closing_reader and len(whole) <= PIPE_PAGE + 512:
                checker.check(status == 0 and err == b"", f"{label}: exit status {status}, stderr {err[:200]!r}, "
                                                          "yet all its output fits in the pipe")
                continue
            checker.check(status == NOT_WRITTEN, f"{label}: exit status {status}, expected {NOT_WRITTEN}")
            expected = f"the report could not be written in full ({why})\r\n".encode()
            checker.check(err == expected, f"{label}: stderr holds {err[:200]!r}, expected {expected!r}")
checker.finish()
