#!/usr/bin/env python3
"""A mutation round: plants each fault of tools/mutants.txt in its source file,
one at a time, rebuilds what depends on that file, runs the tests that cover
it, and puts the file back. A fault that makes a test fail is caught; one
that passes them all survived. Prints each fault's outcome and, per area
(compare/, platform/), how many of the faults that change behaviour were
caught.

usage: tools/mutate.py [--only=TEXT]... [--skip=TEXT]... [--list] [--start N] [--end N] [--timeout SECONDS]
                       [--log FILE]
  --only TEXT  only the faults whose file or description holds TEXT (any of them)
  --skip TEXT  not those whose file or description holds TEXT
  --list       list the faults, plant none, and say which no longer apply to the sources
  --start N    begin with the Nth of them (to go on with a round that was stopped)
  --end N      stop after the Nth (to share a round between two clones)
  --log FILE   also write each outcome to FILE, one line each

The native build is its own, unoptimised, in build/mutate (made when first
needed). For platform/*-win32*, unhandled-mingw.cc and seh-frame-win32-gcc-*,
configure and build the presets mingw-gcc and mingw-gcc-x86 first (for
seh-frame-win32-msc.cc, mingw-clang); a fault
whose presets are not configured, or cannot run their programs here, is
reported as not run, with the reason. Run it on a clean tree: it edits
the sources in place and puts them back, also when interrupted."""
import argparse
import fnmatch
import os
import re
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MUTANTS = os.path.join(ROOT, "tools", "mutants.txt")

# Where each file is built and which tests cover it: the first pattern that
# matches. Each preset's tests run in stages, the cheaper and likelier to fail
# first, each stage a ctest -R (and -E) pair; a later stage runs only when the
# earlier ones passed. A fault is caught when a test of any stage of any of
# its presets fails; the presets are tried in turn.
# varnek-compare: the quick tests, then the view by case (a fleet of 30,000
# reports: half a minute), then the page in a browser.
COMPARE = [(r"^compare\.(edges|cases|systems|folders|fuzz-replay|grouping)$", None),
           (r"^compare\.by-case$", None), (r"^compare\.html$", None)]
# The Windows runtime: the probes against the double (faults caught,
# exceptions, unwinding), main's frame; then the rest: under a debugger, the
# stream and its formats, the reports under Wine.
WINDOWS = [(r"^double\.varnek1\.|^windows\.unhandled$", None),
           (r"^double\.varnek2|^windows\.(debugger|stream|varnek)|^stream\.", None)]
# collect.cmd: how each run ends under Wine (folders, full disks, programs
# that fail, double-clicks).
COLLECT = [(r"^windows\.collect\.", None)]
# The native runtime and stand-in: every test but varnek-compare's and memcheck.
FIRST_NATIVE = r"^(varnek1|varnek2|varnek2w)\.report$|^stream\.formats$|^standin|^guard$|^double\.varnek1\."
NATIVE = [(FIRST_NATIVE, None), (None, FIRST_NATIVE + r"|^compare\.|memcheck")]
COVERAGE = [
    ("compare/*", [("default", COMPARE)]),
    ("platform/seh-frame-win32-gcc-x64.cc", [("mingw-gcc", WINDOWS)]),
    ("platform/seh-frame-win32-gcc-x86.cc", [("mingw-gcc-x86", WINDOWS)]),
    ("platform/seh-frame-win32-msc.cc", [("mingw-clang", WINDOWS)]),
    ("platform/*-win32*", [("mingw-gcc", WINDOWS), ("mingw-gcc-x86", WINDOWS)]),
    ("platform/unhandled-mingw.cc", [("mingw-gcc", WINDOWS), ("mingw-gcc-x86", WINDOWS)]),
    ("platform/*", [("default", NATIVE)]),
    ("packaging/windows/collect.cmd.in", [("mingw-gcc", COLLECT)]),
]


class Mutant:
    def __init__(self, path, what):
        self.path = path
        self.what = what
        self.old = []
        self.new = []
        self.same = None      # why it changes nothing a user can see
        self.outcome = None   # "caught", "survived", "not built", "not run"
        self.detail = ""


def read_mutants():
    """tools/mutants.txt: blocks of "== FILE | what", "- old" lines, "+ new" lines
    and an optional "same: why"."""
    mutants = []
    with open(MUTANTS, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("== "):
                path, _, what = line[3:].partition(" | ")
                mutants.append(Mutant(path.strip(), what.strip()))
            elif line.startswith("- ") or line == "-":
                mutants[-1].old.append(line[2:])
            elif line.startswith("+ ") or line == "+":
                mutants[-1].new.append(line[2:])
            elif line.startswith("same: "):
                mutants[-1].same = line[len("same: "):]
            elif line.strip() and not line.startswith("#"):
                sys.exit(f"{MUTANTS}:{number}: not a line of a fault: {line!r}")
    return mutants


def pattern(old):
    """The old text as a pattern: any run of white space matches any other."""
    parts = re.split(r"\s+", "\n".join(old).strip())
    return re.compile(r"\s+".join(re.escape(part) for part in parts))


def planted(source, mutant):
    """The source with the fault in it, or None with the reason when the old
    text is not found exactly once."""
    matches = list(pattern(mutant.old).finditer(source))
    if len(matches) != 1:
        return None, f"the text to replace is found {len(matches)} times"
    match = matches[0]
    return source[:match.start()] + "\n".join(mutant.new) + source[match.end():], None


def coverage(path):
    for glob, runs in COVERAGE:
        if fnmatch.fnmatch(path, glob):
            return runs
    return []


# The native build of the round is a tree of its own, unoptimised: a fault
# then rebuilds in seconds, not the half minute that -O2 takes for the
# readers. It is configured and built the first time it is needed.
OWN_TREES = {"default": ("mutate", ["-DCMAKE_BUILD_TYPE=Debug"])}


def build_dir(preset):
    return os.path.join(ROOT, "build", OWN_TREES.get(preset, (preset,))[0])


def unusable(preset):
    """Why a preset cannot test here, or None."""
    cache = os.path.join(build_dir(preset), "CMakeCache.txt")
    if not os.path.exists(cache) and preset in OWN_TREES:
        name, options = OWN_TREES[preset]
        print(f"configuring and building build/{name} (preset {preset}, {' '.join(options)})", flush=True)
        subprocess.run(nice() + ["cmake", "--preset", preset, "-B", build_dir(preset)] + options,
                       cwd=ROOT, stdout=subprocess.DEVNULL, check=False)
        build(preset)
    if not os.path.exists(cache):
        return f"the preset {preset} is not configured (cmake --preset {preset})"
    with open(cache, encoding="utf-8", errors="replace") as f:
        match = re.search(r"^VARNEK_CANNOT_RUN:INTERNAL=(.+)$", f.read(), re.M)
    return f"{preset}: {match.group(1)}" if match else None


def nice():
    return ["nice", "-n", "10"]


def build(preset):
    done = subprocess.run(nice() + ["cmake", "--build", build_dir(preset), "-j2"],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
    return done.returncode == 0, done.stdout.decode("utf-8", "replace")


def run_tests(preset, stages, timeout):
    """The names of the tests that failed, stage by stage; [] when all passed."""
    for include, exclude in stages:
        command = nice() + ["ctest", "--test-dir", build_dir(preset), "-j2", "--timeout", str(timeout),
                            "--stop-on-failure"]
        command += ["-R", include] if include else []
        command += ["-E", exclude] if exclude else []
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
        out = done.stdout.decode("utf-8", "replace")
        failed = re.findall(r"^\s*\d+ - (\S+) \((?:Failed|Timeout|SEGFAULT|Child aborted|Exception)[^)]*\)",
                            out, re.M)
        if done.returncode != 0 and not failed:
            failed = ["(ctest: " + (out.strip().splitlines() or ["no output"])[-1] + ")"]
        if failed:
            return failed
    return []


def try_mutant(mutant, timeout):
    path = os.path.join(ROOT, mutant.path)
    with open(path, encoding="utf-8") as f:
        original = f.read()
    source, why = planted(original, mutant)
    if source is None:
        mutant.outcome, mutant.detail = "not run", why
        return
    runs = coverage(mutant.path)
    reasons = [unusable(preset) for preset, _ in runs]
    usable = [run for run, reason in zip(runs, reasons) if reason is None]
    if not usable:
        mutant.outcome = "not run"
        mutant.detail = "; ".join(reason for reason in reasons if reason) or "no test covers this file"
        return
    try:
        with open(path, "w", encoding="utf-8") as f:
            f.write(source)
        for preset, stages in usable:
            built, log = build(preset)
            if not built:
                error = next((line for line in log.splitlines() if "error" in line), "")
                mutant.outcome, mutant.detail = "not built", f"{preset}: {error.strip()[:160]}"
                return
            failed = run_tests(preset, stages, timeout)
            if failed:
                mutant.outcome, mutant.detail = "caught", f"{preset}: {', '.join(failed)}"
                return
        mutant.outcome = "survived"
        mutant.detail = "tests passed: " + ", ".join(preset for preset, _ in usable)
    finally:
        with open(path, "w", encoding="utf-8") as f:
            f.write(original)


def area(mutant):
    return mutant.path.split("/")[0]


def summary(mutants):
    lines = []
    for name in sorted({area(mutant) for mutant in mutants}):
        mine = [mutant for mutant in mutants if area(mutant) == name]
        counted = [m for m in mine if m.outcome in ("caught", "survived") and not m.same]
        caught = [m for m in counted if m.outcome == "caught"]
        same = [m for m in mine if m.same and m.outcome in ("caught", "survived")]
        other = [m for m in mine if m.outcome not in ("caught", "survived")]
        share = f"{100 * len(caught) / len(counted):.0f}%" if counted else "-"
        lines.append(f"{name}/: {len(mine)} planted, {len(caught)} of the {len(counted)} that change "
                     f"behaviour caught ({share}); {len(same)} change nothing; "
                     f"{len(other)} not built or not run")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--only", action="append", default=[])
    parser.add_argument("--skip", action="append", default=[])
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--start", type=int, default=1)
    parser.add_argument("--end", type=int, default=0)
    parser.add_argument("--timeout", type=int, default=120)
    parser.add_argument("--log")
    arguments = parser.parse_args()
    mutants = read_mutants()
    def holds(mutant, texts):
        return any(text in mutant.path or text in mutant.what for text in texts)

    mutants = [m for m in mutants if (not arguments.only or holds(m, arguments.only))
               and not holds(m, arguments.skip)]
    if arguments.list:
        for n, mutant in enumerate(mutants, 1):
            with open(os.path.join(ROOT, mutant.path), encoding="utf-8") as f:
                _, why = planted(f.read(), mutant)
            print(f"{n:3} {mutant.path}: {mutant.what}" + (f" [same: {mutant.same}]" if mutant.same else "")
                  + (f" [cannot be planted: {why}]" if why else ""))
        return 0

    # SIGTERM ends the round as Ctrl-C does: through the finally that puts the file back.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    log = open(arguments.log, "w", encoding="utf-8") if arguments.log else None
    start = time.monotonic()
    touched = set()
    try:
        for n, mutant in enumerate(mutants, 1):
            if n < arguments.start or (arguments.end and n > arguments.end):
                mutant.outcome = "not run"
                continue
            began = time.monotonic()
            try_mutant(mutant, arguments.timeout)
            touched.add(mutant.path)
            surprise = ""
            if mutant.same and mutant.outcome == "caught":
                surprise = " (said to change nothing, yet caught)"
            line = (f"{n:3}/{len(mutants)} {mutant.outcome:9} {mutant.path}: {mutant.what} -- "
                    f"{mutant.detail}{surprise} [{time.monotonic() - began:.0f} s]")
            print(line, flush=True)
            if log:
                log.write(line + "\n")
                log.flush()
    finally:
        # Rebuild what the last fault left built, so that the trees hold the sources again.
        for preset in sorted({preset for path in touched for preset, _ in coverage(path)
                              if unusable(preset) is None}):
            build(preset)
        if log:
            log.close()
    print()
    for mutant in mutants:
        if mutant.outcome == "survived":
            print(f"survived: {mutant.path}: {mutant.what}"
                  + (f" -- changes nothing: {mutant.same}" if mutant.same else ""))
    for line in summary(mutants):
        print(line)
    print(f"{len(mutants)} faults in {(time.monotonic() - start) / 60:.1f} minutes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
