"""The compare benchmark: varnek-compare over a folder of 100 and of 1,000
generated reports, as collect.cmd leaves them (a folder per machine, its
reports and its about file), a mix of the three probes with a few behaviours
each and some reports cut short. Each run writes the HTML page as well as the
text (to /dev/null); grouped (the default) and with --all.

For each size it prints the wall time (the median of 7 runs, measured around
the whole process, the two sizes run in turn) and the peak resident memory
(/usr/bin/time, the median of 7 runs), and for each mode the ratio of the two
times (the median of the 7 pairs' ratios). Target: the time for 1,000 reports
at most 12 times that for 100 (it grows linearly). Exits 1 when it is missed.
The absolute times are printed, not checked: they depend on the machine.

usage: bench_compare.py VARNEK_COMPARE EXPECTED_DIR FIXTURES_DIR"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench import machine

SIZES = (100, 1000)
RUNS = 7
RATIO_TARGET = 12.0
MODES = (("grouped", []), ("--all", ["--all"]))

VERSIONS = [("5.1.2600", "x86"), ("6.1.7601", "AMD64"), ("6.3.9600", "AMD64"),
            ("10.0.19045.3803", "AMD64"), ("10.0.22631.2861", "AMD64"),
            ("10.0.22631.2861", "ARM64")]
BUILDS = ["x86_64-mingw-gcc", "x86-mingw-gcc", "x86_64-mingw-clang"]


def read(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def behaviours(expected, fixtures):
    """A few answers per probe: the stand-in's, edited ones, and raw bytes."""
    standin1 = read(expected, "varnek1-standin.txt")
    standin2 = read(expected, "varnek2-standin.txt")
    standin2w = read(expected, "varnek2w-standin.txt")
    return {
        "varnek1": [standin1, read(fixtures, "varnek1-guarded.txt"),
                    standin1.replace(b"ret:1, LastError:123456, log.lcsSize:328",
                                     b"ret:0, LastError:87, log.lcsSize:-825307442"),
                    standin1.replace(b"\r\n", b"\n")],
        "varnek2": [standin2, read(fixtures, "varnek2-untouched.txt"),
                    standin2.replace(b"compare:222", b"compare:0")],
        "varnek2w": [standin2w, standin2w.replace(b"type: 14", b"type: 0")],
    }


def about(computer, version, architecture, build):
    lines = [f"computer: {computer}", f"windows: Microsoft Windows [Version {version}]",
             f"windows version: {version}", f"architecture: {architecture}",
             f"probes: varnek 1.0.0, {build}", "exit status: varnek1 0, varnek2 0, varnek2w 0",
             "collected: Tue 12/12/2023 12:37:00.00"]
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def generate(folder, count, answers):
    """count reports: machine m gets the probes in turn, so that the three
    probes share them; one machine in 20 has its report cut short."""
    probes = ("varnek1", "varnek2", "varnek2w")
    for n in range(count):
        machine, probe = divmod(n, 3)
        version, architecture = VERSIONS[machine % len(VERSIONS)]
        build = BUILDS[machine % len(BUILDS)]
        computer = f"LAB{machine:04d}"
        place = os.path.join(folder, f"machine{machine:04d}")
        stem = os.path.join(place, f"{computer}_{version}_{architecture}_{build}")
        if probe == 0:
            os.makedirs(place)
            with open(f"{stem}_about.txt", "wb") as f:
                f.write(about(computer, version, architecture, build))
        choices = answers[probes[probe]]
        report = choices[(machine // 7 + probe) % len(choices)]
        if machine % 20 == 19:
            report = report[:len(report) * (machine % 17 + 2) // 20]
        with open(f"{stem}_{probes[probe]}.txt", "wb") as f:
            f.write(report)


def run(command):
    """Runs command with stdout to /dev/null; fails loudly when the exit status
    is not 0 or 1."""
    with open(os.devnull, "wb") as sink:
        done = subprocess.run(command, stdout=sink, stdin=subprocess.DEVNULL, check=False)
    if done.returncode not in (0, 1):
        sys.exit(f"bench: {' '.join(command)} ended with status {done.returncode}")


def wall_time(command):
    start = time.perf_counter()
    run(command)
    return time.perf_counter() - start


def peak_memory_kib(command):
    """By /usr/bin/time: a small parent, whose pages its child does not inherit."""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".time") as log:
        run(["/usr/bin/time", "-f", "%M", "-o", log.name] + command)
        return int(log.read().split()[-1])


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    program, expected, fixtures = sys.argv[1:]
    answers = behaviours(expected, fixtures)
    root = tempfile.mkdtemp(prefix="varnek-bench-compare-")
    try:
        print(f"machine: {machine()}")
        print(f"varnek-compare [--all] --html PAGE FOLDER > /dev/null; median of {RUNS} runs; "
              f"target: time for {SIZES[1]:,} reports <= {RATIO_TARGET:g} x time for {SIZES[0]:,}")
        print()
        header = f"{'mode':8} {'reports':>7} {'files':>6} {'ms':>8} {'peak RSS KiB':>12} {'page KiB':>8}"
        print(header)
        print("-" * len(header))
        folders = {}
        for size in SIZES:
            folders[size] = os.path.join(root, f"reports-{size}")
            generate(folders[size], size, answers)
        missed = []
        for mode, options in MODES:
            page = os.path.join(root, "page.html")
            commands = {size: [program] + options + ["--html", page, folders[size]] for size in SIZES}
            # The two sizes run in turn, so that whatever else the machine does
            # weighs on both alike; the ratio is the median of the pairs'.
            samples = {size: [] for size in SIZES}
            for _ in range(RUNS):
                for size in SIZES:
                    samples[size].append(wall_time(commands[size]))
            times = {size: statistics.median(samples[size]) for size in SIZES}
            for size in SIZES:
                run(commands[size])  # the page of this size, for its size below
                peak = statistics.median_low(peak_memory_kib(commands[size]) for _ in range(RUNS))
                files = sum(len(names) for _, _, names in os.walk(folders[size]))
                print(f"{mode:8} {size:7,} {files:6,} {times[size] * 1000:8.1f} {peak:12,} "
                      f"{os.path.getsize(page) // 1024:8,}")
            ratio = statistics.median(large / small for small, large in
                                      zip(samples[SIZES[0]], samples[SIZES[1]]))
            print(f"{mode:8} ratio {SIZES[1]:,} / {SIZES[0]:,}: {ratio:.2f}"
                  f"{'  MISSED' if ratio > RATIO_TARGET else ''}")
            if ratio > RATIO_TARGET:
                missed.append(f"{mode}: ratio {ratio:.2f} > {RATIO_TARGET:g}")
        print()
        if missed:
            print("targets missed:\n  " + "\n  ".join(missed))
            sys.exit(1)
        print("all targets met")
    finally:
        shutil.rmtree(root)


if __name__ == "__main__":
    main()
