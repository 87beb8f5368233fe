"""The report stream on its own, through runtime/report-check.cc (a program that
prints what its arguments say), and the probes' streams through builds with
every write to standard output recorded (runtime/write-recorder-posix.cc).

usage: check_stream.py formats -- command
       check_stream.py writes|writes-terminal -- command
       check_stream.py probe|probe-terminal|closing-reader EXPECTED -- command
The -terminal groups need a pseudo-terminal and are skipped where there is none;
closing-reader a pipe of one page (Linux)."""
import errno
import functools
import os
import sys
from typing import List, Optional, Tuple

from harness import (PIPE_PAGE, Checker, first_difference, require_pty, run_recorded, run_stdout_closed,
                     run_to_closing_reader, run_to_file, run_to_full_disk, run_to_no_reader, run_to_pipe,
                     run_to_pty, split_command, status_text, whole_buffers)

# One print each; the conventions of the Windows C runtime: int and long are
# 32-bit, and text mode writes every LF as CR LF.
FORMATS = [
    # format          arguments                     prints
    ("%d",            ["i:-2147483648"],            b"-2147483648"),
    ("%d|%d",         ["i:0", "i:2147483647"],      b"0|2147483647"),
    ("%ld",           ["u:0xFFFFFFFF"],             b"-1"),  # a last-error value 0xFFFFFFFF
    ("%ld",           ["u:0x80070057"],             b"-2147024809"),
    ("%lu",           ["u:0xFFFFFFFF"],             b"4294967295"),
    ("%u",            ["u:328"],                    b"328"),
    ("%08lX",         ["u:0x1A"],                   b"0000001A"),
    ("%08lX",         ["u:0xFFFFFFFF"],             b"FFFFFFFF"),
    ("%08lX|%08lX",   ["u:0", "u:0xDEDEDEDE"],      b"00000000|DEDEDEDE"),
    ("%05d|%5d|%-5d|", ["i:-42", "i:-42", "i:-42"], b"-0042|  -42|-42  |"),  # zeros after the sign
    ("%ld %s %ld",    ["i:-1", "s:mid", "u:7"],     b"-1 mid 7"),  # 32-bit arguments stay in step
    ("%s",            ["h:DEE9"],                   b"\xde\xe9"),  # bytes as they are
    ("[%s]",          ["s:"],                       b"[]"),
    ("100%%",         [],                           b"100%"),
    ("a\nb\n",        [],                           b"a\r\nb\r\n"),
    ("%s",            ["h:410A0D0A0A"],             b"A\r\n\r\r\n\r\n"),  # LFs in a value too
]


def group_formats(checker, command, _):
    for format_, arguments, printed in FORMATS:
        for runner, where in ((run_to_file, "file"), (run_to_pipe, "pipe")):
            status, out, err = runner(command + [format_] + arguments)
            label = f"{format_!r} {arguments} to a {where}"
            checker.check(status == 0 and err == b"", f"{label}: {status_text(status)}, stderr {err[:200]!r}")
            checker.check(out == printed, f"{label}: {out!r}, expected {printed!r}")


X, Y, Z = "x" * 512, "y" * 512, "z" * 476
NOT_WRITTEN = 74  # the exit status of a run whose report could not be written in full


def not_written_line(why):
    """What a run whose report could not be written in full says on stderr."""
    return f"the report could not be written in full ({why})\n".encode()


# Why a write failed, as the stream says it: its errno's text, but for a pipe.
WHY = {"EIO": os.strerror(errno.EIO), "ENOSPC": os.strerror(errno.ENOSPC),
       "EBADF": os.strerror(errno.EBADF), "EPIPE": "the reader closed the pipe"}
COUNTING = [f"{n}\n" for n in range(300)]

# What reaches the file or pipe, and in which writes, for a list of prints.
# Writes the recorder makes fail or fall short (its script) are retried when
# interrupted or short, dropped when they fail: the run goes on, tries every
# later write, and ends with the status of a report not written in full.
ALL = None  # every byte printed arrives
WRITES: List[Tuple[str, List[str], str, Optional[str], int, List[str]]] = [
    # what                        prints              script               arrives   status
    #   writes (asked -> result)
    ("nothing printed",           [],                 "",                  ALL,      0,
     []),
    ("one print over the buffer", ["a" * 600],        "",                  ALL,      0,
     ["512 -> 512", "88 -> 88"]),
    ("exactly the buffer",        ["a" * 512],        "",                  ALL,      0,
     ["512 -> 512"]),
    # the CR of a CR LF fills the buffer: its LF goes on into the next
    ("a line of 512 with CR LF",  ["a" * 511 + "\n"], "",                  ALL,      0,
     ["512 -> 512", "1 -> 1"]),
    ("many small prints",         COUNTING,           "",                  ALL,      0,
     [f"{size} -> {size}" for size in whole_buffers(len("".join(COUNTING)) + len(COUNTING))]),
    ("interrupted and short",     [X + Y + Z],        "eintr,short:100,eagain,short:1,eintr", ALL, 0,
     ["512 -> EINTR", "512 -> 100", "412 -> EAGAIN", "412 -> 1", "411 -> EINTR", "411 -> 411",
      "512 -> 512", "476 -> 476"]),
    ("a failed write dropped",    [X + Y + Z],        "ok,eio",            X + Z,    NOT_WRITTEN,
     ["512 -> 512", "512 -> EIO", "476 -> 476"]),
    ("the last write failed",     [X + Z],            "ok,eio",            X,        NOT_WRITTEN,
     ["512 -> 512", "476 -> EIO"]),
    ("every write failed",        [X + Z],            "eio,eio",           "",       NOT_WRITTEN,
     ["512 -> EIO", "476 -> EIO"]),
    # a write that writes nothing and names no error is lost all the same
    ("a write of nothing",        [X + Z],            "short:0",           Z,        NOT_WRITTEN,
     ["512 -> 0", "476 -> 476"]),
]


def prints_argv(prints):
    argv = []
    for text in prints:
        argv += ["%s", "s:" + text, ";"]
    return argv


def group_writes(checker, command, _):
    for what, prints, script, arrives, expected_status, writes in WRITES:
        text = ("".join(prints) if arrives is ALL else arrives).replace("\n", "\r\n").encode()
        expected_err = not_written_line(WHY["EIO"]) if expected_status else b""
        for runner, where in ((run_to_file, "file"), (run_to_pipe, "pipe")):
            status, out, err, log = run_recorded(command + prints_argv(prints), runner, script)
            label = f"{what}, to a {where}"
            checker.check(status == expected_status, f"{label}: {status_text(status)}, "
                                                      f"expected {status_text(expected_status)}")
            checker.check(err == expected_err, f"{label}: stderr holds {err[:200]!r}, expected {expected_err!r}")
            checker.same(out, text, f"{label}: output")
            checker.lines(log, [f"write {write}" for write in writes], f"{label}: writes")


def group_writes_terminal(checker, command, _):
    """On a terminal: no buffer, each print goes out in one write as it is made."""
    require_pty()
    prints = ["one\n", "two\nthree\n", "a" * 1000 + "\n"]
    status, out, err, log = run_recorded(command + prints_argv(prints), run_to_pty)
    checker.check(status == 0 and err == b"", f"terminal: {status_text(status)}, stderr {err[:200]!r}")
    checker.same(out, "".join(prints).replace("\n", "\r\n").encode(), "terminal: output")
    checker.lines(log, ["write 5 -> 5", "write 12 -> 12", "write 1002 -> 1002"], "terminal: writes")


def line_writes(report):
    """One write for each line of the report."""
    sizes = [len(line) + 2 for line in report.split(b"\r\n")[:-1]]
    return [f"write {size} -> {size}" for size in sizes]


def read_report(options):
    with open(options[1], "rb") as f:
        return f.read()


def check_probe_runs(checker, command, cases):
    """cases: (where, runner, the recorder's script, what arrives, why a write
    failed (None: none did), the writes)."""
    for where, runner, script, arrives, why, writes in cases:
        status, out, err, log = run_recorded(command, runner, script)
        label = f"to {where}"
        expected_status, expected_err = (0, b"") if why is None else (NOT_WRITTEN, not_written_line(WHY[why]))
        checker.check(status == expected_status,
                      f"{label}: {status_text(status)}, expected {status_text(expected_status)}")
        checker.check(err == expected_err, f"{label}: stderr holds {err[:200]!r}, expected {expected_err!r}")
        difference = first_difference(out, arrives)
        checker.check(difference is None, f"{label}: output {difference}")
        checker.lines(log, writes, f"{label}: writes")


def group_probe(checker, command, options):
    report = read_report(options)
    buffered = [f"write {size} -> {size}" for size in whole_buffers(len(report))]
    # where stdout goes, the recorder's script, what arrives, why a write failed, the writes
    cases = [
        ("a file",            run_to_file,       "",                report,       None,   buffered),
        ("a pipe",            run_to_pipe,       "",                report,       None,   buffered),
        ("a file, retried",   run_to_file,       "eintr,short:7",   report,       None,
         ["write 512 -> EINTR", "write 512 -> 7", "write 505 -> 505"] + buffered[1:]),
        # the rest is still written, and the run ends as one whose report was not
        ("a file, one lost",  run_to_file,       "eio",             report[512:], "EIO",
         ["write 512 -> EIO"] + buffered[1:]),
    ]
    # Writes that all fail: every buffer is still tried.
    for where, runner, error in (("a pipe with no reader", run_to_no_reader, "EPIPE"),
                                 ("a full disk", run_to_full_disk, "ENOSPC"),
                                 ("a closed stdout", run_stdout_closed, "EBADF")):
        cases.append((where, runner, "", b"", error,
                      [f"write {size} -> {error}" for size in whole_buffers(len(report))]))
    check_probe_runs(checker, command, cases)


def group_probe_terminal(checker, command, options):
    require_pty()
    report = read_report(options)
    lines = line_writes(report)
    first = len(report.split(b"\r\n")[0]) + 2
    check_probe_runs(checker, command, [
        ("a terminal",              run_to_pty, "",    report,         None,  lines),
        ("a terminal, a line lost", run_to_pty, "eio", report[first:], "EIO", [f"write {first} -> EIO"] + lines[1:]),
    ])


def group_closing_reader(checker, command, options):
    """A reader that closes the pipe early (`varnek1 | more`, more quit after
    its first screen): it has the report's beginning, as far as it read; the
    run goes on to its end, its writes after the close fail, and it ends as
    one whose report was not written in full."""
    report = read_report(options)
    keep = 512
    if len(report) <= PIPE_PAGE + keep:
        sys.exit(f"FAIL {options[1]} is too short to outlast a pipe of {PIPE_PAGE} bytes")
    status, out, err, log = run_recorded(command, functools.partial(run_to_closing_reader, keep=keep))
    checker.check(status == NOT_WRITTEN, f"{status_text(status)}, expected {status_text(NOT_WRITTEN)}")
    checker.check(err == not_written_line(WHY["EPIPE"]), f"stderr holds {err[:200]!r}")
    checker.same(out, report[:keep], "what the reader read")
    sizes = whole_buffers(len(report))
    written = sum(not line.endswith(" -> EPIPE") for line in log)
    checker.check(0 < written < len(sizes), f"{written} of {len(sizes)} writes went through, expected some, not all")
    checker.lines(log, [f"write {size} -> {size}" for size in sizes[:written]] +
                  [f"write {size} -> EPIPE" for size in sizes[written:]], "writes")


GROUPS = {"formats": group_formats, "writes": group_writes, "writes-terminal": group_writes_terminal,
          "probe": group_probe, "probe-terminal": group_probe_terminal, "closing-reader": group_closing_reader}

options, program = split_command(sys.argv[1:])
run_checker = Checker(f"stream {options[0]}")
GROUPS[options[0]](run_checker, program, options)
run_checker.finish()
