"""Compares every report in a folder (and its subfolders) with varnek-compare,
prints the text tables, writes one HTML page and appends the tables to a
Markdown summary (by default $GITHUB_STEP_SUMMARY). Reports that differ are the
product's output, never a failure: varnek-compare's exit status 1 is taken as
an answer like 0.

usage: compare.py [--html FILE] [--summary FILE] REPORTS -- COMMAND...
COMMAND runs varnek-compare: its path, after a runner where one is needed
(build/mingw-gcc/wine/run build/mingw-gcc/bin/varnek-compare.exe).
Exit status: 0 the reports were compared (whether they agree or not),
1 varnek-compare failed on them, 2 bad use or no reports."""
import argparse
import glob
import os
import subprocess
import sys

PROBES = ("varnek1", "varnek2", "varnek2w")
AGREE, DIFFER = 0, 1


def run_compare(command, html, reports):
    """Runs varnek-compare; returns (status, stdout text, stderr text)."""
    try:
        done = subprocess.run(command + ["--html", html] + reports, stdin=subprocess.DEVNULL,
                              capture_output=True, check=False)
    except OSError as error:
        sys.exit(f"compare: {command[0]} cannot be started: {error}")
    return (done.returncode, done.stdout.decode("utf-8", "replace"),
            done.stderr.decode("utf-8", "replace"))


VERDICTS = {AGREE: "the reports agree", DIFFER: "the reports differ"}


def write_summary(path, table, status):
    with open(path, "a", encoding="utf-8") as f:
        f.write(f"### varnek-compare\n\n{VERDICTS[status].capitalize()}.\n\n")
        f.write("```\n" + table.rstrip("\n") + "\n```\n\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--html", default="varnek-compare.html")
    parser.add_argument("--summary", default=os.environ.get("GITHUB_STEP_SUMMARY"))
    parser.add_argument("reports")
    parser.add_argument("command", nargs="+")
    options = parser.parse_args()
    if os.path.isfile(options.command[0]):
        options.command[0] = os.path.abspath(options.command[0])  # bin/x.exe as Windows wants it

    found = {probe: sorted(glob.glob(os.path.join(options.reports, "**", f"*_{probe}.txt"), recursive=True))
             for probe in PROBES}
    if not any(found.values()):
        parser.error(f"no reports (*_varnek1.txt, *_varnek2.txt, *_varnek2w.txt) in {options.reports}")
    print("compare: " + ", ".join(f"{len(files)} {probe} reports" for probe, files in found.items())
          + f" in {options.reports}")
    if os.path.dirname(options.html):
        os.makedirs(os.path.dirname(options.html), exist_ok=True)
    if os.path.exists(options.html):
        os.remove(options.html)  # a page left from before must not pass for this run's

    status, out, err = run_compare(options.command, options.html, [options.reports])
    sys.stderr.write(err)  # the files it skipped, or why it failed
    if status not in VERDICTS:
        print(f"compare: varnek-compare failed with exit status {status}", file=sys.stderr)
        sys.exit(1)
    sys.stdout.write(out)
    if options.summary:
        write_summary(options.summary, out, status)
    print(f"compare: {VERDICTS[status]}; the page is {options.html}")


main()
