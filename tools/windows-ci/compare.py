"""Compares every report in a folder (and its subfolders) with varnek-compare,
prints the text tables, writes one HTML page and appends the tables to a
Markdown summary (by default $GITHUB_STEP_SUMMARY).

It first gives varnek-compare the folder itself. A varnek-compare that does not
take folders answers that with exit status 2; then each probe's reports
(*_varnek1.txt, *_varnek2.txt, *_varnek2w.txt) are compared apart and their
pages joined into one. Reports that differ are the product's output, never a
failure: varnek-compare's exit status 1 is taken as an answer like 0.

usage: compare.py [--html FILE] [--summary FILE] REPORTS -- COMMAND...
COMMAND runs varnek-compare: its path, after a runner where one is needed
(build/mingw-gcc/wine/run build/mingw-gcc/bin/varnek-compare.exe).
Exit status: 0 the reports were compared (whether they agree or not),
1 varnek-compare failed on them, 2 bad use or no reports."""
import argparse
import glob
import html
import os
import re
import subprocess
import sys
import tempfile

PROBES = ("varnek1", "varnek2", "varnek2w")
AGREE, DIFFER, BAD_USE = 0, 1, 2


def run_compare(command, html, reports):
    """Runs varnek-compare; returns (status, stdout text, stderr text)."""
    try:
        done = subprocess.run(command + ["--html", html] + reports, stdin=subprocess.DEVNULL,
                              capture_output=True, check=False)
    except OSError as error:
        sys.exit(f"compare: {command[0]} cannot be started: {error}")
    return (done.returncode, done.stdout.decode("utf-8", "replace"),
            done.stderr.decode("utf-8", "replace"))


def joined_page(pages, title):
    """One page of several of varnek-compare's: the first one's head (its
    style) under the title given, then each one's body in turn."""
    head, bodies = None, []
    for page in pages:
        start, end = page.find("<body>"), page.rfind("</body>")
        if start < 0 or end < start:
            raise ValueError("a page of varnek-compare's without <body>...</body>")
        if head is None:
            head = re.sub(r"<title>.*?</title>", f"<title>{html.escape(title)}</title>", page[:start],
                          count=1, flags=re.S)
        bodies.append(page[start + len("<body>"):end].strip("\n"))
    return head + "<body>\n" + "\n<hr>\n".join(bodies) + "\n</body>\n</html>\n"


def compare_each_probe(command, found, page_path, work):
    """The fallback: each probe's reports ({probe: files}) compared apart.
    Returns (status, tables) where status is the worst varnek-compare gave,
    or None where no probe had two reports to compare."""
    status, tables, pages = AGREE, [], []
    for probe, files in found.items():
        if len(files) < 2:
            tables.append(f"{probe}: {len(files)} report, nothing to compare it with\n")
            continue
        page = os.path.join(work, f"{probe}.html")
        answer, out, err = run_compare(command, page, files)
        if answer not in (AGREE, DIFFER):
            sys.stderr.write(err)
            return answer, tables
        status = max(status, answer)
        tables.append(out)
        with open(page, encoding="utf-8") as f:
            pages.append(f.read())
    if not pages:
        return None, tables
    with open(page_path, "w", encoding="utf-8") as f:
        f.write(joined_page(pages, "varnek-compare: " + ", ".join(PROBES) + " side by side"))
    return status, tables


VERDICTS = {AGREE: "the reports agree", DIFFER: "the reports differ",
            None: "nothing to compare: no probe has two reports"}


def write_summary(path, tables, status, how):
    with open(path, "a", encoding="utf-8") as f:
        f.write(f"### varnek-compare\n\n{VERDICTS[status].capitalize()} ({how}).\n\n")
        for table in tables:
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
    if status in (AGREE, DIFFER):
        how = "the whole folder at once"
        tables = [out]
    else:
        first = err.strip().splitlines()[0] if err.strip() else f"exit status {status}"
        print(f"compare: this varnek-compare does not take a folder ({first}): each probe's reports apart")
        how = "each probe's reports apart"
        with tempfile.TemporaryDirectory() as work:
            status, tables = compare_each_probe(options.command, found, options.html, work)
        if status not in VERDICTS:
            print(f"compare: varnek-compare failed with exit status {status}", file=sys.stderr)
            sys.exit(1)

    for table in tables:
        sys.stdout.write(table)
    if options.summary:
        write_summary(options.summary, tables, status, how)
    page = f"; the page is {options.html}" if os.path.exists(options.html) else ""
    print(f"compare: {VERDICTS[status]} ({how}){page}")


main()
