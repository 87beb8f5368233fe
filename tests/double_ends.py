"""How a probe built against the scripted double must end when a fault or an
exception that no guard takes ends its run: by its signal on POSIX
(check_death), by the exception's code on Windows (check_exception_end).
Shared by double_varnek1.py and double_varnek2.py."""
from harness import first_difference, run_double, run_to_file, run_to_pipe, status_text
from platform_facts import exception_status


def check_death(checker, command, script, ends_by, report, log):
    """Runs a probe built against the double, to a file and to a pipe, with a
    script that must end the run by the signal ends_by: nothing on stderr,
    what arrives is the report as written so far, the log ends at the fault."""
    for runner, place in ((run_to_file, "file"), (run_to_pipe, "pipe")):
        status, out, err, actual_log = run_double(command, script, runner)
        label = f"{script!r}, to a {place}"
        checker.check(status == -ends_by,
                      f"{label}: {status_text(status)}, expected {status_text(-ends_by)}")
        checker.check(err == b"", f"{label}: stderr holds {err[:200]!r}")
        checker.same(out, report, f"{label}: report")
        checker.lines(actual_log, log, f"{label}: the double's log")


def check_exception_end(checker, command, script, code, printed, log, buffer_lost=True):
    """The Windows counterpart of check_death: runs a probe built against the
    double, to a file and to a pipe, with a script that must end the run by an
    exception that no guard catches. The exit status is its code (Wine passes
    on the low byte); the log ends at the fault; the program writes nothing
    on stderr (Wine's account of the exception is the platform's). What
    arrives is a beginning of the text printed before the fault; when
    buffer_lost, the process ended as Windows ends it,
    without writing out the C runtime's buffer, so the text still held there
    is missing (Wine's runtime writes full buffers otherwise than Windows' does,
    so how much arrives is its affair, but never all of it)."""
    for runner, place in ((run_to_file, "file"), (run_to_pipe, "pipe")):
        status, out, err, actual_log = run_double(command, script, runner)
        label = f"{script!r}, to a {place}"
        checker.check(status == exception_status(code),
                      f"{label}: {status_text(status)}, expected the exception code {code:#x}")
        checker.check(err == b"", f"{label}: stderr holds {err[:200]!r}")
        checker.check(printed.startswith(out),
                      f"{label}: the report is not a beginning of the text printed before the fault: "
                      f"{first_difference(out, printed[:len(out)])}")
        if buffer_lost and len(printed) % 512 != 0:
            checker.check(len(out) < len(printed),
                          f"{label}: all {len(printed)} bytes printed arrived: the buffer was written out")
        checker.lines(actual_log, log, f"{label}: the double's log")
