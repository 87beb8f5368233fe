"""Runs the collect.cmd of each ZIP given, each under the Wine given with it,
into one folder of reports, then each ZIP's own varnek-compare.exe over that
whole folder, and checks:

- each ZIP holds varnek-compare.exe and varnek-facts.exe;
- each run of collect.cmd left its four files, and an about file that names
  Wine, the runner's Wine version, the code pages and the architecture the
  ZIP's programs ran as;
- each varnek-compare.exe compared them all: every column's label names its
  Wine version (as Windows its version), its build and its ANSI and OEM code
  pages, and the columns come in the order of the Wine versions.

A ZIP may come several times, under different Wines. WINE_RUN is one program
that runs a Windows program under one Wine, as a build's wine/run does (its
--version is Wine's own); it must see this folder at the same path. Exit
status 0 when every check passed, 1 otherwise.

usage: collect_zips.py OUT ZIP WINE_RUN [ZIP WINE_RUN]..."""
import os
import re
import shutil
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from harness import Checker  # noqa: E402
from collected import collect, check_facts, run_compare, wine_version, windows_path  # noqa: E402
from compare_reports import parse_text  # noqa: E402

ZIP_NAME = re.compile(r"varnek-[^-]+-windows-(?P<tag>.+)\.zip$")
TOOLS = ("varnek-compare.exe", "varnek-facts.exe")


def version_key(version):
    """"10.0" after "8.0": numbers by value, other parts as text."""
    return [(0, int(part), "") if part.isdigit() else (1, 0, part) for part in re.split(r"[.-]", version)]


if len(sys.argv) < 4 or len(sys.argv) % 2 != 0:
    sys.exit(__doc__)
out = os.path.abspath(sys.argv[1])
pairs = [(os.path.abspath(sys.argv[at]), os.path.abspath(sys.argv[at + 1])) for at in range(2, len(sys.argv), 2)]
checker = Checker("collect.cmd of each ZIP under each Wine, and varnek-compare.exe over them all")
shutil.rmtree(out, ignore_errors=True)
reports = os.path.join(out, "reports")
runs = []  # (its number, package folder, tag, runner, its Wine version)
for number, (archive, runner) in enumerate(pairs):
    found = ZIP_NAME.search(os.path.basename(archive))
    if not found:
        checker.check(False, f"{archive}: not a varnek ZIP's name")
        continue
    tag = found.group("tag")
    wine = wine_version(runner)
    checker.check(wine is not None, f"{runner} --version names no Wine version")
    where = f"{os.path.basename(archive)} under Wine {wine}"
    package_root = os.path.join(out, "packages", str(number))
    with zipfile.ZipFile(archive) as opened:
        opened.extractall(package_root)
        names = {os.path.basename(name) for name in opened.namelist()}
    checker.check(all(tool in names for tool in TOOLS), f"{where}: the ZIP lacks {set(TOOLS) - names}")
    package = os.path.join(package_root, os.path.basename(archive)[:-len(".zip")])
    _, stem, about = collect(checker, package, os.path.join(reports, f"{number}-{tag}-wine-{wine}"), tag,
                             [runner])
    if stem:
        check_facts(checker, about, tag, wine)
        runs.append((number, package, tag, runner, wine))
        print(f"collected {where}: {stem}")

expected_wines = sorted((wine for _, _, _, _, wine in runs), key=version_key)
for number, package, tag, runner, wine in runs:
    who = f"varnek-compare.exe of {tag} under Wine {wine}"
    page = os.path.join(out, f"page-{number}-{tag}-wine-{wine}.html")
    status, stdout, stderr = run_compare([runner, os.path.join(package, "varnek-compare.exe")],
                                         ["--all", "--html", windows_path(page), windows_path(reports)])
    checker.check(status in (0, 1), f"{who}: exit status {status}, stderr {stderr[:300]!r}")
    try:
        tables = parse_text(stdout)
    except (ValueError, UnicodeDecodeError, IndexError) as error:
        checker.check(False, f"{who}: no tables ({error}): {stdout[:300]!r}")
        continue
    checker.check(len(tables) == 3, f"{who}: {len(tables)} tables, expected 3")
    for table in tables:
        labels = [table["members"][head][0] for head in table["heads"]]
        wines = []
        for label in labels:
            found = re.match(r"Wine (\S+) \(as Windows [0-9.]+\) .* ANSI \d+ OEM \d+ \S+( \(\d+\))?$", label)
            checker.check(found is not None, f"{who}, {table['title']}: label {label!r} does not say "
                                             f"Wine VERSION (as Windows VERSION) ... ANSI N OEM N COMPUTER")
            wines.append(found.group(1) if found else "")
        checker.check(wines == expected_wines,
                      f"{who}, {table['title']}: columns of Wine {wines}, expected {expected_wines}")
    if os.path.exists(page):
        print(f"page: {page}")
checker.finish()
