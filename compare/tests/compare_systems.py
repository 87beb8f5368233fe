"""varnek-compare on about files that say what the system is (the lines
varnek-facts adds): the labels and the order of the columns, from fixtures
written as real Windows 7 (an x86 build under WoW64), Windows 10, Windows 11
on ARM64 (an x64 build emulated) and Wine 8 and 10 would give them, with an
about file from before varnek-facts and one of another compatible system
among them; and the note that names
differing ANSI code pages next to a varnek2w difference, in the text and on
the page.

usage: compare_systems.py --expected DIR --fixtures DIR -- [emulator...] varnek-compare"""
import os
import re
import sys
import tempfile

from compare_reports import test_arguments, parse_text, read, runner
from harness import Checker

options, command = test_arguments()
PROBES = ("varnek1", "varnek2", "varnek2w")

# Each fixture's about file and the label it must give, in the order the
# columns must come: Windows by version (the about file without varnek-facts'
# lines by what `ver` said), then the compatible systems by name, each by its
# own version: Wine 8.0 before 10.0.
SYSTEMS = [
    ("OFFICE7_6.1.7601_AMD64_x86-mingw-gcc",
     "Windows 7 Professional 6.1.7601 AMD64 (x86 under WoW64) x86-mingw-gcc ANSI 1252 OEM 850 OFFICE7"),
    ("LAB81_6.3.9600_AMD64_x86_64-mingw-gcc",
     "6.3.9600 AMD64 x86_64-mingw-gcc LAB81"),
    ("LAB10_10.0.19045.3803_AMD64_x86_64-mingw-gcc",
     "Windows 10 Pro 22H2 10.0.19045.3803 AMD64 x86_64-mingw-gcc ANSI 1252 OEM 437 LAB10"),
    ("SURFACE_10.0.22631.4460_ARM64_x86_64-mingw-gcc",
     "Windows 11 Pro 23H2 10.0.22631.4460 ARM64 (x64 emulated) x86_64-mingw-gcc ANSI 1252 OEM 437 SURFACE"),
    # Another compatible system, named by its ProductName: compatible systems by name.
    ("ROS_0.4.15_x86_x86-mingw-gcc",
     "ReactOS (as Windows 5.2.3790) x86 x86-mingw-gcc ANSI 1252 OEM 437 ROS"),
    ("VM_6.1.7601_AMD64_x86_64-mingw-gcc",
     "Wine 8.0 (as Windows 6.1.7601) AMD64 x86_64-mingw-gcc ANSI 1252 OEM 437 VM"),
    ("VM_10.0.19043_AMD64_x86_64-mingw-gcc",
     "Wine 10.0 (as Windows 10.0.19043) AMD64 x86_64-mingw-gcc ANSI 1252 OEM 437 VM"),
]

checker = Checker("varnek-compare on what the systems are")


run = runner(command)


def place(folder, stem, about, reports):
    """One machine's collected files: its about file (bytes) and its reports."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"{stem}_about.txt"), "wb") as f:
        f.write(about)
    for probe, report in reports.items():
        with open(os.path.join(folder, f"{stem}_{probe}.txt"), "wb") as f:
            f.write(report)


def fixture(stem):
    with open(os.path.join(options.fixtures, "systems", f"{stem}_about.txt"), "rb") as f:
        return f.read()


STANDIN = {probe: read(options.expected, f"{probe}-standin.txt") for probe in PROBES}
LABELS = [label for _, label in SYSTEMS]

with tempfile.TemporaryDirectory() as work:
    # Folders in an order unlike the columns', so that the order is varnek-compare's.
    for number, (stem, _) in enumerate(reversed(SYSTEMS)):
        place(os.path.join(work, "labels", f"machine{number}"), stem, fixture(stem), STANDIN)

    # Identical reports: one column per probe, its members in order.
    status, out, err = run([os.path.join(work, "labels")])
    checker.check(status == 0 and not err, f"identical reports: exit status {status}, stderr {err!r}")
    for table in parse_text(out):
        checker.check(list(table["members"].values()) == [LABELS],
                      f"{table['title']}: members {table['members']}, expected one column of {LABELS}")
    # One column each (--all): the columns in that order.
    status, out, err = run(["--all", os.path.join(work, "labels")])
    tables = parse_text(out)
    checker.check(len(tables) == 3, f"--all: {len(tables)} tables")
    for table in tables:
        columns = [table["members"][head] for head in table["heads"]]
        checker.check(columns == [[label] for label in LABELS],
                      f"--all, {table['title']}: columns {columns}, expected {LABELS}")

    # A varnek2w difference between machines that differ in ANSI code page
    # (932, Japanese, beside 1252) is named with the code pages beside the
    # varnek2w table; the same difference between machines of one code page,
    # or a code-page difference without a report difference, is not.
    japanese = fixture("LAB10_10.0.19045.3803_AMD64_x86_64-mingw-gcc").replace(
        b"ansi code page: 1252", b"ansi code page: 932").replace(b"computer: LAB10", b"computer: TOKYO")
    renamed = dict(STANDIN, varnek2w=STANDIN["varnek2w"].replace(
        b"lcs1.lcsFilename: \r\n", b"lcs1.lcsFilename: \x83\x65\x83\x58\x83\x67\r\n"))
    cases = [
        # name, second machine's about file, its reports, whether the note shows
        ("code pages and reports differ", japanese, renamed, True),
        ("only the reports differ", fixture("LAB10_10.0.19045.3803_AMD64_x86_64-mingw-gcc").replace(
            b"computer: LAB10", b"computer: TOKYO"), renamed, False),
        ("only the code pages differ", japanese, STANDIN, False),
    ]
    note = ("The ANSI code pages differ too: 1252 in A; 932 in B. varnek2w prints lcsFilename "
            "converted to the ANSI code page, so its file-name lines may differ for that alone.")
    for name, about, reports, shows in cases:
        root = os.path.join(work, name.replace(" ", "-"))
        place(os.path.join(root, "first"), "LAB10_10.0.19045.3803_AMD64_x86_64-mingw-gcc",
              fixture("LAB10_10.0.19045.3803_AMD64_x86_64-mingw-gcc"), STANDIN)
        place(os.path.join(root, "second"), "TOKYO_10.0.19045.3803_AMD64_x86_64-mingw-gcc", about, reports)
        page = os.path.join(work, f"{name}.html")
        status, out, err = run(["--html", page, root])
        checker.check(status == (1 if reports is renamed else 0), f"{name}: exit status {status}")
        lines = out.decode("ascii").replace("\r\n", "\n").split("\n")
        summaries = [at for at, line in enumerate(lines) if re.match(r"\d+ (case|line)s? agrees?, ", line)]
        noted = [at for at, line in enumerate(lines) if line == note]
        with open(page, "rb") as f:
            html = f.read().decode("ascii")
        section = html[html.find('<section class="probe" id="varnek2w">'):]
        if shows:
            # Right after the varnek2w table's summary line, and in its section of the page.
            checker.check(len(summaries) == 3 and noted == [summaries[2] + 1],
                          f"{name}: the note is not right after varnek2w's summary: {lines}")
            checker.check(f'<p class="code-pages">{note}</p>' in section[:section.find("<table")],
                          f"{name}: the page's varnek2w section lacks the note before its table")
        else:
            checker.check(not noted and '<p class="code-pages">' not in html,
                          f"{name}: the note shows where it must not: {noted}")
checker.finish()
