"""The compare benchmark: varnek-compare over generated fleets of 3,000 and
30,000 reports (compare/tests/many_reports.py: a folder per machine with its
three reports and its about file, 50 Windows builds, about 2 in 3 machines
answering alike, the rest differing in one or two cases of varnek1, about 1
report in 20 cut short at a place of its own), beside the floor: a Python
process that reads every file of the fleet once and does nothing else.

Two modes: the text alone (to /dev/null; the view by case, which
varnek-compare chooses at these sizes), and the text with the HTML page and
the JSON. For each size and mode it prints the wall time of the whole
process and of the floor's (medians of RUNS runs, each run of varnek-compare
followed by one of the floor, so that whatever else the machine does weighs
on both alike), their ratio (the median of the runs' ratios), and the peak
resident memory (/usr/bin/time, the median of the runs); then, per mode, how
time and memory grow from 3,000 reports to 30,000.

Targets, at 30,000 reports: the time of the text alone at most TIME_TARGET
times the floor's (with the page and the JSON the ratio is printed: writing
13 MB more is not reading); and the peak memory grown from 3,000 reports by at
most MEMORY_PER_REPORT_TARGET bytes for each report added, for the text alone,
and LISTED_PER_REPORT_TARGET with the page and the JSON. Each distinct answer
is kept once, whatever the number of reports that give it, and each column
once (a report cut short is a column of its own); the text by case names no
report, so a report adds nothing of its own to it. The page and the JSON list
the reports: there a report adds its member record (its path, its label, its
share of its machine's about file). The growth is also printed for each
distinct answer added (the columns and the rows' answers, counted in the
JSON). Exits 1 when a target is missed. The absolute times are printed, not
checked: they depend on the machine.

Then --since: each fleet against the result (--json) of another fleet of its
size, another draw of the generator with the same machines' names (every
machine in both, most of them on another platform now, a third with other
answers: more change than a collection after an update brings), beside the
plain text of the same folder, each run of one followed by one of the other.
Targets at 30,000 reports against a result of 30,000: the time at most
SINCE_TIME_TARGET times the plain comparison's (the median of the runs'
ratios); and the peak memory grown from 3,000 reports by at most
SINCE_PER_MACHINE_TARGET bytes for each machine added, what --since keeps
being each row's distinct answers and each machine of both collections, not
the earlier result's bytes (it is printed beside them).

usage: bench_compare.py [--runs N] VARNEK_COMPARE EXPECTED_DIR FIXTURES_DIR"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench import machine

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "compare", "tests"))
import many_reports  # noqa: E402

SIZES = (3000, 30000)
TIME_TARGET = 2.0
MEMORY_PER_REPORT_TARGET = 256
LISTED_PER_REPORT_TARGET = 1024
SINCE_TIME_TARGET = 2.0
SINCE_PER_MACHINE_TARGET = 2048
EARLIER_RANDOMNESS = 18  # the earlier fleets' draw (many_reports' own is 17)
FLOOR = ("import sys; sys.path.insert(0, sys.argv[1]); import many_reports; "
         "many_reports.read_every_file(sys.argv[2])")


def run(command):
    """Runs command with stdout to /dev/null; fails loudly when the exit status
    is not 0 or 1."""
    with open(os.devnull, "wb") as sink:
        done = subprocess.run(command, stdout=sink, stdin=subprocess.DEVNULL, check=False)
    if done.returncode not in (0, 1):
        sys.exit(f"bench: {' '.join(command)} ended with status {done.returncode}")


def timed(command):
    """The wall time and peak resident memory (KiB) of one run, by /usr/bin/time:
    a small parent, whose pages its child does not inherit."""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".time") as log:
        start = time.perf_counter()
        run(["/usr/bin/time", "-f", "%M", "-o", log.name] + command)
        elapsed = time.perf_counter() - start
        return elapsed, int(log.read().split()[-1])


def distinct_answers(result):
    """The columns and the rows' distinct answers of every probe, from the JSON."""
    with open(result, encoding="utf-8") as file:
        probes = json.load(file)["probes"]
    return sum(len(probe["columns"]) + sum(len(row["answers"]) for row in probe["rows"])
               for probe in probes)


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("program")
    parser.add_argument("expected")
    parser.add_argument("fixtures")
    options = parser.parse_args()
    root = tempfile.mkdtemp(prefix="varnek-bench-compare-")
    try:
        print(f"machine: {machine()}")
        print(f"varnek-compare [--html PAGE --json FILE] FOLDER > /dev/null beside the floor "
              f"(Python reading every file once); median of {options.runs} runs; targets at "
              f"{SIZES[1]:,} reports: time of the text <= {TIME_TARGET:g} x the floor's, peak memory grown "
              f"from {SIZES[0]:,} reports by <= {MEMORY_PER_REPORT_TARGET:,} bytes a report "
              f"({LISTED_PER_REPORT_TARGET:,} with the page and the JSON, which list the reports)")
        folders = {}
        files = {}
        for size in SIZES:
            folders[size] = os.path.join(root, f"reports-{size}")
            many_reports.make_fleet(folders[size], size, options.expected, options.fixtures)
            files[size] = sum(len(names) for _, _, names in os.walk(folders[size]))
        print()
        header = (f"{'mode':13} {'reports':>7} {'files':>6} {'ms':>8} {'floor ms':>8} "
                  f"{'ratio':>5} {'peak RSS KiB':>12} {'page KiB':>8} {'JSON KiB':>8}")
        print(header)
        print("-" * len(header))
        floor_script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "compare",
                                    "tests")
        page = os.path.join(root, "page.html")
        result = os.path.join(root, "result.json")
        missed = []
        growth = []
        distinct = {}
        for mode, extra in (("text+html+json", ["--html", page, "--json", result]), ("text", [])):
            measured = {}
            for size in SIZES:
                command = [options.program] + extra + [folders[size]]
                floor = [sys.executable, "-c", FLOOR, floor_script, folders[size]]
                runs = []
                for _ in range(options.runs):
                    spent, peak = timed(command)
                    floor_spent, _ = timed(floor)
                    runs.append((spent, floor_spent, peak))
                spent = statistics.median(r[0] for r in runs)
                floor_spent = statistics.median(r[1] for r in runs)
                ratio = statistics.median(r[0] / r[1] for r in runs)
                peak = statistics.median_low(r[2] for r in runs)
                measured[size] = (spent, peak)
                if extra:
                    distinct[size] = distinct_answers(result)
                sizes = (f"{os.path.getsize(page) // 1024:8,} {os.path.getsize(result) // 1024:8,}"
                         if extra else f"{'':8} {'':8}")
                print(f"{mode:13} {size:7,} {files[size]:6,} {spent * 1000:8.0f} "
                      f"{floor_spent * 1000:8.0f} {ratio:5.2f} {peak:12,} {sizes}")
                if size == SIZES[-1] and not extra and ratio > TIME_TARGET:
                    missed.append(f"{mode}: {size:,} reports take {ratio:.2f} x the floor's time")
            time_growth = measured[SIZES[1]][0] / measured[SIZES[0]][0]
            memory_growth = measured[SIZES[1]][1] / measured[SIZES[0]][1]
            per_report = ((measured[SIZES[1]][1] - measured[SIZES[0]][1]) * 1024
                          / (SIZES[1] - SIZES[0]))
            per_answer = ((measured[SIZES[1]][1] - measured[SIZES[0]][1]) * 1024
                          / max(1, distinct[SIZES[1]] - distinct[SIZES[0]]))
            growth.append(f"{mode:13} from {SIZES[0]:,} to {SIZES[1]:,} reports: time x "
                          f"{time_growth:.1f}, peak memory x {memory_growth:.2f}, "
                          f"{per_report:,.0f} bytes a report added, {per_answer:,.0f} bytes a "
                          f"distinct answer added ({distinct[SIZES[0]]:,} to "
                          f"{distinct[SIZES[1]]:,})")
            if per_report > (LISTED_PER_REPORT_TARGET if extra else MEMORY_PER_REPORT_TARGET):
                missed.append(f"{mode}: peak memory grows {per_report:,.0f} bytes a report")
        print()
        print("\n".join(growth))
        print()
        missed += measure_since(options, root, folders)
        print()
        if missed:
            print("targets missed:\n  " + "\n  ".join(missed))
            sys.exit(1)
        print("all targets met")
    finally:
        shutil.rmtree(root)


def measure_since(options, root, folders):
    """--since against another fleet's result, beside the plain comparison:
    prints the table and the growth; returns the targets missed."""
    baselines = {}
    for size in SIZES:
        other = os.path.join(root, f"earlier-{size}")
        many_reports.make_fleet(other, size, options.expected, options.fixtures,
                                randomness=EARLIER_RANDOMNESS)
        baselines[size] = os.path.join(root, f"earlier-{size}.json")
        run([options.program, "--json", baselines[size], other])
        shutil.rmtree(other)
    print(f"varnek-compare --since EARLIER.json FOLDER > /dev/null beside varnek-compare FOLDER, "
          f"the earlier result another fleet's of the same size and machines; targets at "
          f"{SIZES[1]:,} reports: time <= {SINCE_TIME_TARGET:g} x the plain comparison's, peak "
          f"memory grown from {SIZES[0]:,} reports by <= {SINCE_PER_MACHINE_TARGET:,} bytes a "
          f"machine added")
    header = (f"{'reports':>7} {'machines':>8} {'earlier KiB':>11} {'ms':>8} {'plain ms':>8} "
              f"{'ratio':>5} {'peak RSS KiB':>12} {'plain KiB':>9}")
    print(header)
    print("-" * len(header))
    measured = {}
    missed = []
    for size in SIZES:
        runs = []
        for _ in range(options.runs):
            spent, peak = timed([options.program, "--since", baselines[size], folders[size]])
            plain_spent, plain_peak = timed([options.program, folders[size]])
            runs.append((spent, plain_spent, peak, plain_peak))
        spent = statistics.median(r[0] for r in runs)
        plain_spent = statistics.median(r[1] for r in runs)
        ratio = statistics.median(r[0] / r[1] for r in runs)
        peak = statistics.median_low(r[2] for r in runs)
        plain_peak = statistics.median_low(r[3] for r in runs)
        measured[size] = peak
        print(f"{size:7,} {size // 3:8,} {os.path.getsize(baselines[size]) // 1024:11,} "
              f"{spent * 1000:8.0f} {plain_spent * 1000:8.0f} {ratio:5.2f} {peak:12,} {plain_peak:9,}")
        if size == SIZES[-1] and ratio > SINCE_TIME_TARGET:
            missed.append(f"--since: {size:,} reports take {ratio:.2f} x the plain comparison's time")
        if size == SIZES[-1]:
            extra = (peak - plain_peak) * 1024
            earlier = os.path.getsize(baselines[size])
            print(f"\n--since at {size:,} reports: {extra / 1024:,.0f} KiB more than the plain "
                  f"comparison, against an earlier result of {earlier // 1024:,} KiB "
                  f"({extra / earlier:.2f} of its bytes)")
    machines_added = (SIZES[1] - SIZES[0]) // 3
    per_machine = (measured[SIZES[1]] - measured[SIZES[0]]) * 1024 / machines_added
    print(f"--since from {SIZES[0]:,} to {SIZES[1]:,} reports ({machines_added:,} machines added "
          f"to each collection): {per_machine:,.0f} bytes a machine added")
    if per_machine > SINCE_PER_MACHINE_TARGET:
        missed.append(f"--since: peak memory grows {per_machine:,.0f} bytes a machine")
    return missed


if __name__ == "__main__":
    main()
