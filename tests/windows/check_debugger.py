"""varnek1 built against the scripted double, run under a debugger of ours
(debugger.cc) that passes every exception on to the program's own handlers.

- faults: access violations in many cases, caught by the guard, and faults
  the platform handles itself: the report is byte for byte the one printed
  without the debugger, the exit status 0, and the debugger saw each access
  violation once, at its first chance, never at a second.
- ends: exceptions that no guard takes end the run as they do without a
  debugger (the exit status is the exception's code; Wine passes on its low
  byte), after the debugger's second chance at them.

Every log begins with the system's breakpoint as the debuggee starts, which
the debugger takes as the loader's; under WoW64 (a 32-bit program on 64-bit
Windows, or on a WoW64 Wine) the 32-bit loader's breakpoint,
STATUS_WX86_BREAKPOINT, may follow it, and is let through once. Any other
breakpoint is the program's: an extra event, which the log shows.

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
LOADER = f"loader breakpoint {0x80000003:08X}"
WX86 = f"loader breakpoint {0x4000001F:08X}"  # the 32-bit loader's, under WoW64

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
    # Raised by the program twice: at most one is taken as the loader's (the
    # first, where WoW64's own came not), the next ends the run.
    ("the 32-bit loader's breakpoint, twice", "3: other=wx86-breakpoint; 5: other=wx86-breakpoint", 0x4000001F),
]


def events(checker, what, log):
    """The log's events after the loader's breakpoints: the system's, which
    must come first, then the 32-bit loader's, where it comes."""
    checker.check(log[:1] == [LOADER], f"{what}: the debugger's log begins with {log[:1]}, expected {LOADER!r}")
    return log[2:] if log[1:2] == [WX86] else log[1:]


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
        checker.lines(events(checker, what, log), [f"first chance {AV:08X}"] * violations + ["exit 00000000"],
                      f"{what}: the debugger's log")


def group_ends(checker, debugger, probe):
    for what, script, code in ENDS:
        status, _, err, log = run_debugged(debugger, probe, script)
        checker.check(status == exception_status(code),
                      f"{what}: exit status {status}, expected the exception code {code:#x}")
        checker.check(err == b"", f"{what}: stderr holds {err[:200]!r}")
        ending = [f"first chance {code:08X}", f"second chance {code:08X}", f"exit {code:08X}"]
        if code == 0x4000001F:  # one of the two let through as the loader's, wherever WoW64's came or not
            checker.lines(log, [LOADER, WX86] + ending, f"{what}: the debugger's log")
        else:
            checker.lines(events(checker, what, log), ending, f"{what}: the debugger's log")


GROUPS = {"faults": group_faults, "ends": group_ends}

group_options, rest = split_command(sys.argv[1:])
debugger_command, probe_command = split_command(rest)
run_checker = Checker(f"debugger {group_options[0]}")
GROUPS[group_options[0]](run_checker, debugger_command, probe_command)
run_checker.finish()
