"""varnek-compare on folders of collected reports: the folder fixture made by
compare_reports.make_fleet (six machines' reports and about files, named as
collect.cmd names them, one report without an about file, a stray README, a
broken about file and a hidden file). Checks the tables per probe, the columns
of identical reports and their members, the labels from the about files, the
order of the Windows versions, the files skipped, the exit statuses, --all,
and the wrapping of wide tables into blocks.

usage: compare_folders.py --expected DIR --fixtures DIR -- [emulator...] varnek-compare"""
import os
import re
import shutil
import sys
import tempfile

from compare_reports import (as_printed, test_arguments, FLEET_CUT_SHORT, GUARDED_ROWS, about_file,
                             fleet_columns, keys, label, load_result, make_fleet, parse_text, read,
                             runner)
from harness import Checker

options, command = test_arguments()
emulator = command[:-1]

VARNEK2_ALL_BUT_SIZE = {"type", "ret1, err1, lcs1.lcsSize", "ret2, err2, lcs2.lcsSize", "compare"} | {
    f"{record}.{field}" for record in ("lcs1", "lcs2")
    for field in ("lcsSignature", "lcsVersion", "lcsSize", "lcsCSType", "lcsIntent",
                  "lcsEndpoints", "lcsGammaRed", "lcsGammaGreen", "lcsGammaBlue", "lcsFilename")}
# Rows marked per probe: the guarded answers and the cut-short tail; the
# untouched varnek2 report against the others; varnek2w all alike.
MARKED = {"varnek1": GUARDED_ROWS | keys("[2,1,0]", "[2,2,4]"),
          "varnek2": VARNEK2_ALL_BUT_SIZE, "varnek2w": set()}

checker = Checker("varnek-compare on folders")


run = runner(command)


def check_fleet(root, machines):
    status, out, err = run([root])
    checker.check(status == 1, f"the folder: exit status {status}, expected 1")
    skipped = err.decode("ascii", "replace").splitlines()
    expected_skipped = [
        f"varnek-compare: skipped {as_printed(root)}/README.txt: line 1: not a varnek1, varnek2 or varnek2w "
        f"report: expected \"sizeof(LOGCOLORSPACE): 328\" or \"type: %lu\", "
        f"found \"Reports from the lab, collected in December.\"",
        f"varnek-compare: skipped {as_printed(root)}/loose/broken_about.txt: not an about file: no line gives "
        f"the computer, the Windows version, the architecture or the probes' build"]
    checker.check(skipped == expected_skipped,
                  f"the folder: stderr {skipped}, expected {expected_skipped}")
    tables = parse_text(out)
    checker.check([table["title"].split(":")[0] for table in tables] == ["varnek1", "varnek2", "varnek2w"],
                  f"the folder: tables {[table['title'] for table in tables]}")
    for table in tables:
        probe = table["title"].split(":")[0]
        columns = fleet_columns(machines, probe)
        reports = sum(len(column) for column in columns)
        noun = "45 cases" if probe == "varnek1" else "25 lines"
        title = (f"{probe}: {noun}, {reports} reports in {len(columns)} "
                 f"column{'s' if len(columns) > 1 else ''}; * marks a ")
        checker.check(table["title"].startswith(title), f"{probe}: title {table['title']!r}, expected {title!r}...")
        heads = table["heads"]
        checker.check([table["members"].get(head) for head in heads] == columns,
                      f"{probe}: columns {[table['members'].get(head) for head in heads]}, "
                      f"expected {columns}")
        cut = {heads.index(head) for head in table["cut"]}
        checker.check(cut == FLEET_CUT_SHORT.get(probe, set()), f"{probe}: cut short {cut}")
        marked = {key for key, (mark, _) in table["rows"].items() if mark}
        checker.check(marked == MARKED[probe], f"{probe}: marked {sorted(marked)}")
        checker.check(table["blocks"] == 1, f"{probe}: {table['blocks']} blocks, expected 1")
    if tables:
        rows = tables[0]["rows"]
        for key, cells in (("[1,2,2]", ["SEH", "0 998 -825307442", "SEH"]),
                           ("[2,1,0]", ["0 6 -825307442", "0 6 -825307442", "missing"])):
            shown = [rows[key][1].get(head) for head in tables[0]["heads"]]
            checker.check(shown == cells, f"varnek1 {key}: {shown}, expected {cells}")
    checker.check(all(len(line) <= 140 for line in out.splitlines()),
                  "the folder: a line wider than 140 characters")


def check_each_apart(root, machines):
    """--all: one column per report, in the order of the Windows versions, the
    report without an about file last; wide tables wrap."""
    status, out, _ = run(["--all", root], columns=100)
    tables = parse_text(out)
    expected = [[label(machine) + (" (exit status 3221225477)" if machine[5] else "")]
                for machine in machines] + [["old-run"]]
    table = tables[0] if tables else None
    checker.check(status == 1 and table is not None, f"--all: exit status {status}")
    if table is None:
        return
    members = [table["members"].get(head) for head in table["heads"]]
    checker.check(members == expected, f"--all: varnek1 columns {members}, expected {expected}")
    checker.check(table["blocks"] > 1, f"--all at 100 columns: {table['blocks']} blocks")
    checker.check(all(len(line) <= 100 for line in out.splitlines()),
                  "--all at 100 columns: a line wider than 100 characters")
    checker.check(all(all(head in cells for head in table["heads"])
                      for _, cells in table["rows"].values()),
                  "--all: rows without a cell in every column")
    shown = [table["rows"]["[1,2,2]"][1].get(head) for head in table["heads"]]
    checker.check(shown == ["SEH", "SEH", "SEH", "0 998 -825307442", "0 998 -825307442", "SEH", "SEH"],
                  f"--all: [1,2,2] shows {shown}")
    versions = [label(machine).split()[0] for machine in machines]
    checker.check(versions == ["5.1.2600", "6.1.7601", "10.0.19045.3803"] + ["10.0.22631.2861"] * 3,
                  f"the fixture's versions are not in numeric order: {versions}")


def check_statuses(root, machines):
    def stem(machine, probe):
        folder, computer, version, architecture, build = machine[:5]
        return os.path.join(root, folder, f"{computer}_{version}_{architecture}_{build}_{probe}.txt")

    # Machines that agree: 0. Folders and files mixed, reports named one by one
    # labelled from the about files beside them.
    for what, arguments, columns in (
            ("two folders that agree", [os.path.join(root, "xp"), os.path.join(root, "w7")],
             [[label(machines[0]), label(machines[1])]]),
            ("a folder and a file", [os.path.join(root, "xp"), os.path.join(root, "loose", "old-run.txt")],
             [[label(machines[0]), "old-run"]]),
            ("two named reports beside their about files",
             [stem(machines[4], "varnek1"), stem(machines[3], "varnek1")],
             [[label(machines[3]), label(machines[4])]])):
        status, out, err = run(arguments)
        tables = parse_text(out)
        members = tables and [tables[0]["members"].get(head) for head in tables[0]["heads"]]
        checker.check(status == 0 and err == b"" and members == columns,
                      f"{what}: status {status}, stderr {err!r}, columns {members}, expected {columns}")

    # A named file that is no report: 2, one line, nothing else written.
    page = os.path.join(root, os.pardir, "page.html")
    status, out, err = run(["--html", page, root, os.path.join(root, "README.txt")])
    lines = err.decode("ascii", "replace").splitlines()
    checker.check(status == 2 and out == b"" and len(lines) == 1 and not os.path.exists(page)
                  and lines[0].startswith(f"varnek-compare: {as_printed(root)}/README.txt: line 1: not a "),
                  f"a named README: status {status}, stdout {out[:100]!r}, stderr {lines}")

    # Too few reports: bad use.
    empty = os.path.join(root, os.pardir, "empty")
    os.makedirs(empty)
    for what, arguments, found in (("an empty folder", [empty], "found 0 reports"),
                                   ("a folder of one report", [os.path.join(root, "loose")],
                                    "found 1 report")):
        status, out, err = run(arguments)
        checker.check(status == 2 and out == b"" and found.encode() in err
                      and b"usage: varnek-compare" in err,
                      f"{what}: status {status}, stdout {out[:100]!r}, stderr {err[:300]!r}")


# Machines' files side by side in one folder, as collect.cmd leaves them when
# every machine saves to one share: (folder, stem), each with its about file
# and three reports. Stem A_b's files, a stray file and the folder A_sub sort
# between A's about file and A's reports; A_sub holds a machine of its own.
LAYOUT = [("", "A"), ("", "A_b"), ("A_sub", "C"), ("", "B")]
STRAYS = ["A_notes.txt", "A_b_varnek1.txt.bak"]


def check_layouts(root):
    """Every report is paired with its about file however the folder mixes
    machines: the walk must hold each about file until the last of its reports."""
    folder = os.path.join(root, "share")
    reports = {probe: read(options.expected, f"{probe}-standin.txt")
               for probe in ("varnek1", "varnek2", "varnek2w")}
    for sub, stem in LAYOUT:
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
        with open(os.path.join(folder, sub, f"{stem}_about.txt"), "wb") as f:
            f.write(about_file(f"PC-{stem}", "10.0.19045.3803", "AMD64", "x86_64-mingw-gcc"))
        for probe, report in reports.items():
            with open(os.path.join(folder, sub, f"{stem}_{probe}.txt"), "wb") as f:
                f.write(report)
    for stray in STRAYS:
        with open(os.path.join(folder, stray), "wb") as f:
            f.write(b"notes\r\n")
    result = os.path.join(root, "share.json")
    status, _, err = run(["--all", "--json", result, folder])
    members = [(os.path.basename(member["path"]), member["computer"])
               for probe in load_result(result, checker, "one folder").get("probes", [])
               for column in probe["columns"] for member in column["members"]]
    unpaired = [(name, computer) for name, computer in members
                if computer != "PC-" + name.rsplit("_", 1)[0]]
    checker.check(status == 0 and len(members) == 3 * len(LAYOUT) and not unpaired,
                  f"one folder of {len(LAYOUT)} machines: status {status}, {len(members)} "
                  f"reports, paired wrongly or not at all: {unpaired}, stderr {err[:300]!r}")


def check_unreadable(root):
    """A folder that cannot be read is named once on stderr, with why, and the
    rest is compared; given alone it leaves too few reports: status 2."""
    if sys.platform == "win32" or emulator:
        print("note: a folder that cannot be read is checked natively on POSIX systems only")
        return
    prefix = []
    if os.geteuid() == 0:  # root reads any folder: run without the capabilities that allow it
        setpriv = shutil.which("setpriv")
        if setpriv is None:
            print("note: a folder that cannot be read is not checked: running as root without setpriv")
            return
        prefix = [setpriv, "--bounding-set=-dac_read_search,-dac_override"]
    locked = os.path.join(root, os.pardir, "locked")
    os.makedirs(locked)
    with open(os.path.join(locked, "A_varnek1.txt"), "wb") as f:
        f.write(read(options.expected, "varnek1-standin.txt"))
    os.chmod(locked, 0)
    try:
        run_locked = runner(prefix + command)
        skipped = f"varnek-compare: skipped {as_printed(locked)}: cannot be read: "
        status, out, err = run_locked([locked, os.path.join(root, "xp"), os.path.join(root, "w7")])
        lines = err.decode("ascii", "replace").splitlines()
        checker.check(status == 0 and out.startswith(b"varnek1: 45 cases, 2 reports in 1 column")
                      and len(lines) == 1 and lines[0].startswith(skipped),
                      f"a folder that cannot be read beside two that agree: status {status}, "
                      f"stdout {out[:100]!r}, stderr {lines}")
        status, out, err = run_locked([locked])
        lines = err.decode("ascii", "replace").splitlines()
        checker.check(status == 2 and out == b"" and len(lines) > 1 and lines[0].startswith(skipped)
                      and "(found 0 reports)" in lines[1] and b"usage: varnek-compare" in err,
                      f"a folder that cannot be read, alone: status {status}, stdout {out[:100]!r}, "
                      f"stderr {lines[:3]}")
    finally:
        os.chmod(locked, 0o700)


root = tempfile.mkdtemp(prefix="varnek-compare-folders-")
try:
    fleet = os.path.join(root, "fleet")
    machines = make_fleet(fleet, options.expected, options.fixtures)
    with open(os.path.join(fleet, "loose", "broken_about.txt"), "wb") as f:
        f.write(b"computer:\r\nnotes: the about file of a run that never started\r\n")
    check_fleet(fleet, machines)
    check_each_apart(fleet, machines)
    check_statuses(fleet, machines)
    check_unreadable(fleet)
    check_layouts(root)
finally:
    shutil.rmtree(root)
checker.finish()
