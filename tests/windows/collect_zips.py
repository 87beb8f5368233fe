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

The kit (varnek-VERSION-windows-kit.zip) holds a build in each of its
folders; its collect.cmd, run under a 64-bit Wine, must save every build's
files in one run's folder: the x86 build's programs run there under WoW64 as
on 64-bit Windows. Its top must hold collect.cmd, varnek-compare.exe and
README.txt; its varnek-compare.exe over that one run's folder must label each
architecture ("AMD64 (x86 under WoW64) x86-mingw-gcc", "AMD64
x86_64-mingw-gcc") and, where they differ, say so for the machine.

A ZIP may come several times, under different Wines. WINE_RUN is one program
that runs a Windows program under one Wine, as a build's wine/run does (its
--version is Wine's own); it must see this folder at the same path. With
--kit-decisions, the first kit's WINE_RUN passes the environment on to Wine,
and the kit runs once more as on a Windows 7 ARM64 machine would
(PROCESSOR_ARCHITEW6432=ARM64): its x86 build only, the x86-64 one named as
skipped, and why. Exit status 0 when every check passed, 1 otherwise.

usage: collect_zips.py [--kit-decisions] OUT ZIP WINE_RUN [ZIP WINE_RUN]..."""
import os
import re
import shutil
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from harness import Checker  # noqa: E402
from collected import collect_builds, check_facts, run_collect, run_compare, wine_version, windows_path  # noqa: E402
from compare_reports import parse_text  # noqa: E402

ZIP_NAME = re.compile(r"varnek-[^-]+-windows-(?P<tag>.+)\.zip$")
TOOLS = ("varnek-compare.exe", "varnek-facts.exe")
KIT_TOP = ("collect.cmd", "varnek-compare.exe", "README.txt", "LICENSE.txt")
BUILD_FILES = ("collect.cmd", "varnek1.exe", "varnek2.exe", "varnek2w.exe") + TOOLS


def version_key(version):
    """"10.0" after "8.0": numbers by value, other parts as text."""
    return [(0, int(part), "") if part.isdigit() else (1, 0, part) for part in re.split(r"[.-]", version)]


def compare_tables(checker, who, package, runner, arguments):
    """The package's varnek-compare.exe, which must end with 0 or 1: its
    tables, as parse_text reads them (none where it printed none)."""
    status, stdout, stderr = run_compare([runner, os.path.join(package, "varnek-compare.exe")], arguments)
    checker.check(status in (0, 1), f"{who}: exit status {status}, stderr {stderr[:300]!r}")
    try:
        return parse_text(stdout)
    except (ValueError, UnicodeDecodeError, IndexError) as error:
        checker.check(False, f"{who}: no tables ({error}): {stdout[:300]!r}")
        return []


def kit_builds(checker, archive, names):
    """The builds a kit holds, each a folder with a build's files, from its
    ZIP's list of names; and the check of its top."""
    top = os.path.basename(archive)[:-len(".zip")] + "/"
    inside = [name[len(top):] for name in names if name.startswith(top)]
    checker.check(len(inside) == len(names), f"{archive}: not every file is in its folder {top}")
    checker.check(all(name in inside for name in KIT_TOP), f"{archive}: its top lacks {set(KIT_TOP) - set(inside)}")
    builds = sorted({name.split("/")[0] for name in inside if name.count("/") == 1})
    for build in builds:
        lacking = [name for name in BUILD_FILES if f"{build}/{name}" not in inside]
        checker.check(not lacking, f"{archive}: its folder {build} lacks {lacking}")
    architectures = sorted(build.split("-")[0] for build in builds)
    checker.check(architectures == ["x86", "x86_64"], f"{archive}: builds {builds}, expected one x86 and one x86_64")
    return builds


def check_kit_compare(checker, package, run, builds, wine, runner):
    """The kit's varnek-compare.exe over its one run's folder: each table's
    members, one per build, labelled with the architecture it ran as; and
    where a table differs, the line that says so for the machine."""
    who = f"the kit's varnek-compare.exe under Wine {wine}"
    tables = compare_tables(checker, who, package, runner, [windows_path(run)])
    shown = {"x86": "AMD64 (x86 under WoW64)", "x86_64": "AMD64"}
    for table in tables:
        members = sorted(member for head in table["heads"] for member in table["members"][head])
        for build in builds:
            wanted = f" {shown[build.split('-')[0]]} {build} ANSI "
            checker.check(sum(wanted in member for member in members) == 1,
                          f"{who}, {table['title']}: members {members}, expected one with {wanted!r}")
        differs = any(marked for marked, _ in table["rows"].values())
        said = [note for note in table["notes"] if re.match(r"on \S+, x86 \(WoW64\) differs from AMD64 at ", note)]
        checker.check(len(said) == (1 if differs else 0),
                      f"{who}, {table['title']}: {'differs' if differs else 'agrees'}, and says {said}")
        if differs:
            print(f"{who}, {table['title']}: {said[0]}")


def check_kit_decisions(checker, package, out, wine_run, builds):
    """The kit as on an ARM64 machine with Windows 7's build number (Wine
    says 6.1.7601): the x86 build runs, the x86-64 one is skipped, and why."""
    status, stdout, stderr = run_collect(package, out, [wine_run],
                                         env=dict(os.environ, PROCESSOR_ARCHITEW6432="ARM64"))
    text = stdout.decode("latin-1")
    x86 = [build for build in builds if build.startswith("x86-")]
    x64 = [build for build in builds if build.startswith("x86_64-")]
    checker.check(status == 0 and "collect: 4 of 4 files saved; exit status 0." in text,
                  f"the kit as on ARM64: exit status {status}, stdout {text[-600:]!r}, stderr {stderr[:300]!r}")
    runs = os.listdir(out) if os.path.isdir(out) else []
    saved = sorted(os.listdir(os.path.join(out, runs[0]))) if len(runs) == 1 else []
    checker.check(len(saved) == 4 and all(f"_{x86[0]}_" in name for name in saved),
                  f"the kit as on ARM64 saved {saved}, expected the four files of {x86}")
    skipped = f"  {x64[0]}: this machine is ARM64 with Windows build 7601: Windows on ARM64 runs x64 programs"
    checker.check(skipped in text, f"the kit as on ARM64 does not say {skipped!r}: {text[-600:]!r}")


arguments = sys.argv[1:]
kit_decisions = bool(arguments) and arguments[0] == "--kit-decisions"
arguments = arguments[1:] if kit_decisions else arguments
if len(arguments) < 3 or len(arguments) % 2 != 1:
    sys.exit(__doc__)
out = os.path.abspath(arguments[0])
pairs = [(os.path.abspath(arguments[at]), os.path.abspath(arguments[at + 1])) for at in range(1, len(arguments), 2)]
checker = Checker("collect.cmd of each ZIP under each Wine, and varnek-compare.exe over them all")
shutil.rmtree(out, ignore_errors=True)
reports = os.path.join(out, "reports")
runs = []  # (its number, package folder, tag, runner, its Wine version, how many builds it ran)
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
        listed = opened.namelist()
    names = {os.path.basename(name) for name in listed}
    checker.check(all(tool in names for tool in TOOLS), f"{where}: the ZIP lacks {set(TOOLS) - names}")
    package = os.path.join(package_root, os.path.basename(archive)[:-len(".zip")])
    builds = kit_builds(checker, archive, listed) if tag == "kit" else [tag]
    run, collected = collect_builds(checker, package, os.path.join(reports, f"{number}-{tag}-wine-{wine}"), builds,
                                    [runner])
    for build, (stem, about) in zip(builds, collected):
        check_facts(checker, about, build, wine)
        print(f"collected {where}: {stem}")
    if collected:
        runs.append((number, package, tag, runner, wine, len(builds)))
    if tag == "kit" and run:
        check_kit_compare(checker, package, run, builds, wine, runner)
    if tag == "kit" and kit_decisions:
        check_kit_decisions(checker, package, os.path.join(out, "as-on-arm64"), runner, builds)
        kit_decisions = False

expected_wines = sorted((wine for _, _, _, _, wine, reports in runs for _ in range(reports)), key=version_key)
for number, package, tag, runner, wine, _ in runs:
    who = f"varnek-compare.exe of {tag} under Wine {wine}"
    page = os.path.join(out, f"page-{number}-{tag}-wine-{wine}.html")
    tables = compare_tables(checker, who, package, runner, ["--all", "--html", windows_path(page),
                                                            windows_path(reports)])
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
