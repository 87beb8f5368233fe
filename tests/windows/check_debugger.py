"""varnek1 built against the scripted double, run under a debugger of ours
(debugger.cc) that passes every exception on to the program's own handlers.

- faults: access violations in many cases, caught by the guard, and faults
  the platform handles itself: the report is byte for byte the one printed
  without the debugger, the exit status 0, and the debugger saw each access
  violation once, at its first chance, never at a second.
- ends: exceptions that no guard takes end the run as they do without a
  debugger (the exit status is the exception's code; Wine passes on its low
  byte), after the debugger's second chance at them.

usage: check_debugger.py faults|ends -- DEBUGGER_COMMAND... -- PROBE_COMMAND...
Each command runs its program through the build's emulator where it has one;
the debugger is given the probe's program alone, and starts it itself."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from harness import Checker, first_difference, run_double, run_to_file, split_command  # noqa: E402
from platform_facts import exception_status  # noqa: E402

AV = 0xC0000005

FAULTS = [
    # what                               the double's script                        access violations
    ("faults in many cases",             "0: fault; 7-9: fault; 22: fault; 44: fault", 6),
    ("every case",                       "*: fault lcsSize=9",                       45),
    ("handled below, then caught",       "0-4: handled-fault ret=5 err=6; 5: fault", 6),
]

ENDS = [
    # what                               script                         exception code
    ("outside the guard",                "GetColorSpace: fault",        AV),
    ("another code inside the guard",    "3: other=bounds",             0xC000008C),
    ("an application's code",            "44: other=other",             0xE0564E4B),
]


def run_debugged(debugger, probe, script):
    """Runs the probe's program under the debugger. Returns (status, stdout,
    stderr, the debugger's log lines)."""
    with tempfile.TemporaryDirectory() as directory:
        log_path = os.path.join(directory, "debugger.log")
        os.environ["VARNEK_DEBUGGER_LOG"] = log_path
        try:
            status, out, err, _ = run_double(debugger + probe[-1:], script, run_to_file)
        finally:
            del os.environ["VARNEK_DEBUGGER_LOG"]
        try:
            with open(log_path, encoding="ascii") as f:
                log = f.read().splitlines()
        except FileNotFoundError:
            log = []
    return status, out, err, log


def group_faults(checker, debugger, probe):
    for what, script, violations in FAULTS:
        _, alone, _, _ = run_double(probe, script, run_to_file)
        status, out, err, log = run_debugged(debugger, probe, script)
        checker.check(status == 0, f"{what}: exit status {status} under the debugger")
        checker.check(err == b"", f"{what}: stderr holds {err[:200]!r}")
        checker.check(alone.count(b"Got SEH") > 0, f"{what}: no fault was caught even without the debugger")
        difference = first_difference(out, alone)
        checker.check(difference is None, f"{what}: the report under the debugger {difference}")
        checker.lines(log, [f"first chance {AV:08X}"] * violations + ["exit 00000000"],
                      f"{what}: the debugger's log")


def group_ends(checker, debugger, probe):
    for what, script, code in ENDS:
        status, _, err, log = run_debugged(debugger, probe, script)
        checker.check(status == exception_status(code),
                      f"{what}: exit status {status}, expected the exception code {code:#x}")
        checker.check(err == b"", f"{what}: stderr holds {err[:200]!r}")
        checker.lines(log, [f"first chance {code:08X}", f"second chance {code:08X}", f"exit {code:08X}"],
                      f"{what}: the debugger's log")


GROUPS = {"faults": group_faults, "ends": group_ends}

group_options, rest = split_command(sys.argv[1:])
debugger_command, probe_command = split_command(rest)
run_checker = Checker(f"debugger {group_options[0]}")
GROUPS[group_options[0]](run_checker, debugger_command, probe_command)
run_checker.finish()
