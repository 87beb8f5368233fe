"""varnek-compare at its edges, where a later change breaks things unseen: the
size limits of reports and about files, the odd files a folder holds, what
an about file's lines give its label, the order of the columns, which cells
are the odd ones out, the summary, wrapping, the page's escaping and the
failure paths. Each table pairs its inputs with what must come out.

usage: compare_edges.py --expected DIR --fixtures DIR -- [emulator...] varnek-compare"""
import html.parser
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

from compare_reports import (as_printed, environment_without_columns, fresh, runner, test_arguments,
                             parse_text, read, with_answer, with_line)
from harness import Checker, run_to_file

options, command = test_arguments()
emulator = command[:-1]

STANDIN1 = read(options.expected, "varnek1-standin.txt")
STANDIN2 = read(options.expected, "varnek2-standin.txt")
STANDIN2W = read(options.expected, "varnek2w-standin.txt")
MIB = 1 << 20
KIB64 = 1 << 16

# Widths are chosen by the tests: no COLUMNS from the caller's shell.
ENVIRONMENT = environment_without_columns()

checker = Checker("varnek-compare at its edges")


run = runner(command)


def write(folder, files):
    """files: [(relative name, bytes)]; returns their paths."""
    paths = []
    for name, content in files:
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)
        paths.append(path)
    return paths


def with_file_name(size):
    """The stand-in's varnek2 report with a long lcs1.lcsFilename, `size` bytes in all."""
    report = with_line(STANDIN2, 16, b"lcs1.lcsFilename: ")
    at = report.index(b"lcs1.lcsFilename: ") + len(b"lcs1.lcsFilename: ")
    return report[:at] + b"A" * (size - len(report)) + report[at:]


def about(lines, size=None):
    """An about file of the given "key: value" lines, padded with a notes line to `size` bytes."""
    text = b"".join(line.encode("latin-1") + b"\r\n" for line in lines)
    if size is not None:
        text += b"notes: " + b"n" * (size - len(text) - 9) + b"\r\n"
        assert len(text) == size
    return text


def columns_of(table):
    return [table["members"].get(head) for head in table["heads"]]


def tables_by_probe(out):
    return {table["title"].split(":")[0]: table for table in parse_text(out)}


def skipped_lines(err):
    return [line.replace("\\x5C", "/").replace("\\", "/")
            for line in err.decode("ascii", "replace").splitlines()
            if line.startswith("varnek-compare: skipped ")]


class Page(html.parser.HTMLParser):
    """What the page shows of each table row: {probe: {key: [[classes, title, text]]}}, and
    the members listed in its summary."""

    def __init__(self, text):
        super().__init__()
        self.rows = {}
        self.members = []
        self._probe = None
        self._key = None
        self._reading = None
        self._cell = None
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        classes = (attrs.get("class") or "").split()
        if tag == "section" and "probe" in classes:
            self._probe = attrs.get("id")
        elif tag == "th" and "key" in classes and self._probe:
            self._reading = ""
        elif tag == "td" and "answer" in classes and self._key is not None:
            self._cell = [set(classes), attrs.get("title"), ""]
            self.rows[self._probe][self._key].append(self._cell)
        elif tag == "li" and "member" in classes:
            self.members.append(attrs.get("title"))

    def handle_data(self, data):
        if self._reading is not None:
            self._reading += data
        if self._cell is not None:
            self._cell[2] += data

    def handle_endtag(self, tag):
        if tag == "th" and self._reading is not None:
            key = self._reading.strip()
            self._reading = None
            if key not in ("case", "line"):
                self._key = key
                self.rows.setdefault(self._probe, {})[key] = []
        elif tag == "tr":
            self._key = None
        elif tag == "td":
            self._cell = None


# Named files at the size limits: (what, files, exit status, what stderr holds).
# A report is at most 1 MiB, an about file at most 64 KiB.
LIMITS = [
    ("a report of exactly 1 MiB is read",
     [("a.txt", STANDIN2), ("long.txt", with_file_name(MIB))], 1, b""),
    ("a report one byte longer is refused",
     [("a.txt", STANDIN2), ("long.txt", with_file_name(MIB + 1))], 2,
     b"long.txt: line 28: not a varnek2 report: expected the end of the report "
     b"(the file goes on past 1 MiB), found more text"),
    ("a 2 MiB line is refused",
     [("a.txt", STANDIN2), ("long.txt", with_file_name(2 * MIB))], 2, b"past 1 MiB"),
    ("a named about file of exactly 64 KiB is read",
     [("a.txt", STANDIN1), ("b.txt", STANDIN1),
      ("X_about.txt", about(["computer: LAB7"], KIB64))], 0, b""),
    ("a named about file one byte longer is refused",
     [("a.txt", STANDIN1), ("b.txt", STANDIN1),
      ("X_about.txt", about(["computer: LAB7"], KIB64 + 1))], 2, b"X_about.txt: not an about file"),
]


def check_limits(root):
    for n, (what, files, status, message) in enumerate(LIMITS):
        got, out, err = run(write(fresh(root, f"limit{n}"), files))
        checker.check(got == status and message in err and (status == 2) == (out == b""),
                      f"{what}: status {got}, expected {status}; stderr {err[:300]!r}")


# The label a named report takes from the about file beside it, which is not
# named: (what, the about file's bytes, the label). Where the file gives no
# label, the report's own name is its label.
LONG = "LAB-" + "0123456789" * 9
ABOUT_LABELS = [
    ("all four, in the label's order",
     about(["computer: LAB7", "windows version: 10.0.19045.3803", "architecture: AMD64",
            "probes: varnek 1.0.0, x86_64-mingw-gcc"]),
     "10.0.19045.3803 AMD64 x86_64-mingw-gcc LAB7"),
    ("a later empty value leaves the earlier one",
     about(["computer: LAB7", "windows version: 10.0", "computer:", "windows version:   "]),
     "10.0 LAB7"),
    ("a later value holds", about(["computer: OLD", "computer: NEW"]), "NEW"),
    ("the fuzzer's input that emptied a value later",
     read(os.path.join(options.fixtures, "found"), "about-value-emptied-later"),
     "varnek 1.3803]"),
    ("a value of 80 characters is whole", about(["computer: " + LONG[:80]]), LONG[:80]),
    ("a value of 81 is cut to 80 with the mark", about(["computer: " + LONG[:81]]),
     LONG[:77] + "..."),
    ("an escape that ends at the cut is kept", about(["computer: " + LONG[:73] + "\xe9" + "xyzw" * 3]),
     LONG[:73] + "\\xE9..."),
    ("one that would end past it is dropped whole",
     about(["computer: " + LONG[:74] + "\xe9" + "xyzw" * 3]), LONG[:74] + "..."),
    ("spaces and tabs around a value", about(["computer:\t LAB7 \t"]), "LAB7"),
    ("an about file of exactly 64 KiB gives the label", about(["computer: LAB7"], KIB64), "LAB7"),
    ("one of more than 64 KiB does not", about(["computer: LAB7"], KIB64 + 1), "X_varnek1"),
    ("no line that names anything", about(["computer:", "notes: LAB7"]), "X_varnek1"),
    # Windows 11 says "Windows 10" in its ProductName: its builds begin at 22000.
    ("Windows 11 from build 22000", about(["system: Windows", "system name: Windows 10 Pro",
                                           "system version: 10.0.22000"]), "Windows 11 Pro 10.0.22000"),
    ("Windows 10 before it", about(["system: Windows", "system name: Windows 10 Pro",
                                    "system version: 10.0.21999"]), "Windows 10 Pro 10.0.21999"),
]


def check_about_labels(root):
    for n, (what, about_file, label) in enumerate(ABOUT_LABELS):
        paths = write(fresh(root, f"about{n}"), [("X_varnek1.txt", STANDIN1), ("Y_varnek1.txt", STANDIN1),
                                                 ("X_about.txt", about_file)])
        got, out, err = run(["--all"] + paths[:2])
        tables = parse_text(out)
        columns = tables and columns_of(tables[0])
        checker.check(got == 0 and err == b"" and columns == [[label], ["Y_varnek1"]],
                      f"about file, {what}: status {got}, stderr {err[:200]!r}, columns {columns}, "
                      f"expected {[[label], ['Y_varnek1']]}")


# The order of the columns: (what, the about file of the report named first,
# that of the one named second (None: it has none), the columns' members). The
# reports differ, so that each has a column of its own.
def machine(version=None, architecture=None, build=None, computer="PC", status=0):
    lines = [f"computer: {computer}", f"exit status: varnek1 {status}"]
    if version:
        lines.append(f"windows version: {version}")
    if architecture:
        lines.append(f"architecture: {architecture}")
    if build:
        lines.append(f"probes: varnek 1.0.0, {build}")
    return about(lines)


ORDER = [
    ("Windows versions as numbers", machine("10.0.19045"), machine("10.0.9999"),
     ["10.0.9999 PC", "10.0.19045 PC"]),
    ("leading zeros do not count", machine("6.10"), machine("6.009"), ["6.009 PC", "6.10 PC"]),
    ("a version before its longer forms", machine("10.0.19045"), machine("10.0"),
     ["10.0 PC", "10.0.19045 PC"]),
    ("numbers before other parts", machine("10.0.beta"), machine("10.0.22631"),
     ["10.0.22631 PC", "10.0.beta PC"]),
    ("other parts as text", machine("10.0.beta"), machine("10.0.alpha"),
     ["10.0.alpha PC", "10.0.beta PC"]),
    ("a Windows version before none", machine(computer="A"), machine("10.0", computer="Z"),
     ["10.0 Z", "A"]),
    ("an about file before none", None, machine(computer="Z"), ["Z", "P_varnek1"]),
    ("then the architecture, whatever its case", machine("10.0", "ARM64"), machine("10.0", "amd64"),
     ["10.0 amd64 PC", "10.0 ARM64 PC"]),
    ("then the build", machine("10.0", "AMD64", "x86_64-mingw-gcc"),
     machine("10.0", "AMD64", "x86_64-mingw-clang"),
     ["10.0 AMD64 x86_64-mingw-clang PC", "10.0 AMD64 x86_64-mingw-gcc PC"]),
    ("then the computer, as text", machine("10.0", "AMD64", "b", "LAB9"),
     machine("10.0", "AMD64", "b", "LAB10"), ["10.0 AMD64 b LAB10", "10.0 AMD64 b LAB9"]),
    ("else in the order named", machine("10.0", status=5), machine("10.0"),
     ["10.0 PC (exit status 5)", "10.0 PC (2)"]),
    ("a compatible system by its own version, not the Windows it claims to be",
     about(["system: Wine", "wine version: 10.0", "system version: 6.1.7601", "computer: PC"]),
     about(["system: Wine", "wine version: 8.0", "system version: 10.0.19045", "computer: PC"]),
     ["Wine 8.0 (as Windows 10.0.19045) PC", "Wine 10.0 (as Windows 6.1.7601) PC"]),
]


def check_order(root):
    other = with_answer(STANDIN1, "[1,1,2]", b"ret:1, LastError:0, log.lcsSize:328")
    for n, (what, first, second, expected) in enumerate(ORDER):
        files = [("P_varnek1.txt", STANDIN1), ("Q_varnek1.txt", other)]
        files += [(name, content) for name, content in (("P_about.txt", first), ("Q_about.txt", second))
                  if content is not None]
        paths = write(fresh(root, f"order{n}"), files)
        got, out, err = run(paths[:2])
        tables = parse_text(out)
        columns = tables and columns_of(tables[0])
        checker.check(got == 1 and err == b"" and columns == [[label] for label in expected],
                      f"order, {what}: status {got}, stderr {err[:200]!r}, columns {columns}, "
                      f"expected {expected}")


def check_folders(root):
    """The odd files a folder holds."""
    # A link to a folder is not followed: its report would come twice, a loop forever.
    folder = fresh(root, "links")
    write(folder, [("a/A_varnek1.txt", STANDIN1), ("b/B_varnek1.txt", STANDIN1)])
    try:
        os.symlink("a", os.path.join(folder, "c"), target_is_directory=True)
        os.symlink(".", os.path.join(folder, "b", "loop"), target_is_directory=True)
        unlinkable = None
    except OSError as error:  # Windows: making links takes a privilege, or developer mode
        unlinkable = error
    got, out, err = run([folder])
    tables = parse_text(out)
    columns = tables and columns_of(tables[0])
    if unlinkable:
        print(f"note: links to folders are not checked: this host lets us make none ({unlinkable})")
    elif emulator:
        print("note: links to folders are not checked under an emulator, which may show them "
              "as folders")
    else:
        shown = as_printed(folder)
        expected = [f"varnek-compare: skipped {shown}/b/loop: not a file (a link to a folder, or a device)",
                    f"varnek-compare: skipped {shown}/c: not a file (a link to a folder, or a device)"]
        checker.check(got == 0 and columns == [["A_varnek1", "B_varnek1"]]
                      and skipped_lines(err) == expected,
                      f"links to folders: status {got}, columns {columns}, stderr {err[:400]!r}")

    # An about file takes the extension of the reports beside it.
    folder = fresh(root, "extensions")
    write(folder, [("X_varnek1.log", STANDIN1), ("X_about.log", about(["computer: LAB7"])),
                   ("Y_varnek1.log", STANDIN1), ("Y_about.txt", about(["computer: LAB8"]))])
    got, out, err = run(["--all", folder])
    tables = parse_text(out)
    columns = tables and columns_of(tables[0])
    checker.check(got == 0 and err == b"" and columns == [["LAB7"], ["Y_varnek1"]],
                  f"X_varnek1.log beside X_about.log: status {got}, stderr {err[:200]!r}, "
                  f"columns {columns}")

    # A report cut before its size line goes where its name says, an unplaceable one is skipped.
    for what, files, status, expected, skipped in (
            ("named for varnek2, only its first line, among varnek2 and varnek2w reports",
             [("A_varnek2.txt", STANDIN2), ("B_varnek2w.txt", STANDIN2W), ("C_varnek2.txt", b"type: 14\r\n")],
             1, {"varnek2": [["A_varnek2"], ["C_varnek2"]], "varnek2w": [["B_varnek2w"]]}, []),
            ("named for varnek2w, only its first line",
             [("A_varnek2.txt", STANDIN2), ("B_varnek2w.txt", STANDIN2W), ("C_varnek2w.txt", b"type: 14\r\n")],
             1, {"varnek2": [["A_varnek2"]], "varnek2w": [["B_varnek2w"], ["C_varnek2w"]]}, []),
            ("an empty file among two probes' reports",
             [("a.txt", STANDIN1), ("b.txt", STANDIN2W), ("c.txt", b"")],
             0, {"varnek1": [["a"]], "varnek2w": [["b"]]},
             ["c.txt: line 1: the report ends before it shows which probe wrote it "
              "(varnek1, varnek2 or varnek2w)"])):
        folder = fresh(root, f"cut-{files[2][0]}")
        write(folder, files)
        got, out, err = run([folder])
        shown = {probe: columns_of(table) for probe, table in tables_by_probe(out).items()}
        skips = [line.replace(f"varnek-compare: skipped {as_printed(folder)}/", "") for line in skipped_lines(err)]
        checker.check(got == status and shown == expected and skips == skipped,
                      f"{what}: status {got}, expected {status}; tables {shown}, expected {expected}; "
                      f"stderr {err[:300]!r}")

    # A collection whose disk filled before varnek2w wrote anything: its empty
    # report, whose about file gives the exit status 74, is shown as a report
    # that was not written, and counted so.
    folder = fresh(root, "not-written")
    write(folder, [("LAB1_20261212T164012Z/LAB1_10.0_AMD64_b_varnek2w.txt", STANDIN2W),
                   ("LAB1_20261212T164012Z/LAB1_10.0_AMD64_b_about.txt",
                    about(["computer: LAB1", "windows version: 10.0"])),
                   ("LAB2_20261212T164013Z/LAB2_10.0_AMD64_b_varnek2w.txt", b""),
                   ("LAB2_20261212T164013Z/LAB2_10.0_AMD64_b_about.txt",
                    about(["computer: LAB2", "windows version: 10.0",
                           "exit status: varnek1 0, varnek2 0, varnek2w 74"]))])
    got, out, err = run([folder])
    table = tables_by_probe(out).get("varnek2w")
    members = table and [table["members"][head] for head in table["heads"]]
    unwritten = table and sorted(table["unwritten"])
    summary = table and table["summary"]
    checker.check(got == 1 and err == b"" and members == [["10.0 LAB1"], ["10.0 LAB2 (exit status 74)"]]
                  and unwritten == ["B"] and
                  summary == "0 lines agree, 25 differ, 25 of them missing from a report; "
                             "1 report not written in full.",
                  f"an empty report: status {got}, columns {members}, not written {unwritten}, "
                  f"summary {summary!r}, stderr {err[:300]!r}")


def check_tables(root):
    """The odd cells, the summary, the cells' details, trailing spaces, wrapping."""
    folder = fresh(root, "usual")
    other = b"ret:1, LastError:0, log.lcsSize:328"
    x1 = with_answer(with_answer(STANDIN1, "[1,1,2]", other), "[0,0,0]", b"ret:0, LastError:1, log.lcsSize:0")
    x2 = with_answer(with_answer(STANDIN1, "[1,1,2]", other), "[0,0,0]", b"ret:0, LastError:2, log.lcsSize:0")
    # Three columns: x1, x2, and the three identical y. The usual answer is the
    # one most reports give, not most columns.
    paths = write(folder, [("x1.txt", x1), ("x2.txt", x2), ("y1.txt", STANDIN1), ("y2.txt", STANDIN1),
                           ("y3.txt", STANDIN1)])
    page = os.path.join(folder, "page.html")
    got, out, err = run(["--html", page] + paths)
    cells = odd_cells(page, "varnek1")
    checker.check(got == 1 and cells.get("[1,1,2]") == [True, True, False]
                  and cells.get("[0,0,0]") == [True, True, False],
                  f"the usual answer by reports: status {got}, odd cells {cells}")
    checker.check(set_apart(page, "varnek1", "SEH"), "the page: SEH cells look like the others")
    # Two reports, one answer each: the first column's is the usual one.
    got, out, err = run(["--html", page] + paths[:3:2])
    cells = odd_cells(page, "varnek1")
    checker.check(got == 1 and cells.get("[1,1,2]") == [False, True],
                  f"a tie goes to the first column: status {got}, odd cells {cells}")

    # A report that lacks rows: the summary counts them; the cells say why they are empty.
    folder = fresh(root, "missing")
    for probe, files, summary, details in (
            ("varnek2", [("whole.txt", STANDIN2), ("cut.txt", STANDIN2[:STANDIN2.index(b"compare:") + 4])],
             "4 lines agree, 21 differ, 21 of them missing from a report; 1 report not written in full.",
             {"compare": "missing: the report is cut off inside this line: \"comp\"",
              "lcs2.lcsFilename": "missing: the report ends before this line"}),
            ("varnek1", [("whole.txt", STANDIN1), ("cut.txt", STANDIN1[:STANDIN1.index(b"#[2,2,4]") + 3])],
             "44 cases agree, 1 differs, 1 of them missing from a report; 1 report not written in full.",
             {"[2,2,4]": "missing: the report is cut off inside this case: \"#[2\""})):
        paths = write(folder, files)
        got, out, err = run(["--html", page] + paths)
        tables = parse_text(out)
        shown = tables and tables[0]["summary"]
        checker.check(got == 1 and shown == summary,
                      f"{probe} cut short: status {got}, summary {shown!r}, expected {summary!r}")
        with open(page, encoding="ascii") as f:
            rows = Page(f.read()).rows.get(probe, {})
        checker.check(set_apart(page, probe, "missing"),
                      f"{probe} cut short: missing cells look like the others")
        for key, detail in details.items():
            titles = [title for _, title, _ in rows.get(key, [])]
            checker.check(titles[1:] == [detail], f"{probe} cut short, row {key}: titles {titles}")

    # No line ends in a space, and wrapped blocks fit COLUMNS, the mark column counted.
    folder = fresh(root, "wrapping")
    reports = [(f"machine-{n}.txt", with_answer(STANDIN1, "[1,1,2]", f"ret:{n}, LastError:0, log.lcsSize:328".encode()))
               for n in range(6)]
    paths = write(folder, reports)
    got, out, _ = run(["--all"] + paths, columns=1000)
    lines = out.decode("ascii").replace("\r\n", "\n").split("\n")
    checker.check(not any(line.endswith(" ") for line in lines), "a text line ends in a space")
    head = next(line for line in lines if line.startswith("  case "))
    # Where each column's head starts: a block of the first k columns is as wide as
    # the start of column k+1, less the gap.
    starts = [match.start() for match in re.finditer(r"(?<=  )[A-Z]+\b", head)]
    for k in (2, 4):
        for width, fits in ((starts[k] - 2, k), (starts[k] - 3, k - 1)):
            got, out, _ = run(["--all"] + paths, columns=width)
            lines = out.decode("ascii").replace("\r\n", "\n").split("\n")
            # The first block: its head line, then a row per case.
            at = next((n for n, line in enumerate(lines) if line.startswith("  case ")), len(lines))
            rows = lines[at:at + 46]
            first = rows[0] if rows else ""
            in_first = len(re.split(r" {2,}", first.strip())) - 1
            checker.check(got == 1 and all(len(line) <= width for line in rows) and in_first == fits,
                          f"COLUMNS={width}: status {got}, {in_first} columns in the first block, "
                          f"expected {fits}; widest row {max(len(line) for line in rows)}")


def first_block(out):
    """The column heads of the first block of the first table."""
    lines = out.decode("ascii").replace("\r\n", "\n").split("\n")
    head = next((line for line in lines if re.match(r"  (case|line) ", line)), "")
    return [name for name in re.split(r" {2,}", head.strip())[1:] if name != "arguments"]


def check_layout(root):
    """Column heads past Z, empty lines between blocks and tables, the width COLUMNS gives."""
    folder = fresh(root, "layout")
    paths = write(folder, [(f"r{n:02}.txt", STANDIN1) for n in range(28)] + [("w.txt", STANDIN2W)] * 2)
    got, out, _ = run(["--all"] + paths[:29])
    tables = parse_text(out)
    heads = tables and tables[0]["heads"]
    expected = [chr(ord("A") + n) for n in range(26)] + ["AA", "AB"]
    checker.check(got == 0 and heads == expected, f"28 columns: status {got}, heads {heads}")
    lines = out.decode("ascii").replace("\r\n", "\n").split("\n")
    titles = [n for n, line in enumerate(lines) if re.match(r"varnek\S*: \d+ (case|line)s, ", line)]
    blocks = [n for n, line in enumerate(lines) if re.match(r"  (case|line) ", line)]
    firsts = {next(b for b in blocks if b > t) for t in titles}
    apart = [n for n in titles[1:] + [b for b in blocks if b not in firsts]
             if not (lines[n - 1] == "" and lines[n - 2] != "")]
    checker.check(len(titles) == 2 and len(blocks) > 3 and not apart,
                  f"28 columns: {len(titles)} tables, {len(blocks)} blocks; not after one empty "
                  f"line: lines {apart}")
    # At one character wide, each block holds one column.
    got, out, _ = run(["--all"] + paths[:3], columns=1)
    lines = out.decode("ascii").replace("\r\n", "\n").split("\n")
    counts = [len(re.split(r" {2,}", line.strip())) - 1 for line in lines if re.match(r"  case( |$)", line)]
    checker.check(got == 0 and counts == [1, 1, 1, 1], f"COLUMNS=1: columns per block {counts}")

    # Columns 20 characters wide: five fit in 140, the width without COLUMNS, six in 141.
    wide = with_answer(STANDIN1, "[1,1,2]", b"ret:1, LastError:123456789, log.lcsSize:12345678")
    paths = write(fresh(root, "width"), [(f"m{n}.txt", wide) for n in range(7)])
    got, out, _ = run(["--all"] + paths, columns=1000)
    head = next(line for line in out.decode("ascii").split("\n") if line.startswith("  case "))
    starts = [match.start() for match in re.finditer(r"(?<=  )[A-Z]+\b", head)]
    checker.check(starts[6] - 2 == 141, f"the fixture: six columns take {starts[6] - 2} characters, not 141")
    for columns, fits in ((None, 5), ("141", 6), ("140", 5), ("0", 5), ("abc", 5), ("141x", 5), ("", 5)):
        env = dict(ENVIRONMENT, **({"COLUMNS": columns} if columns is not None else {}))
        got, out, _ = run_to_file(command + ["--all"] + paths, env=env)
        shown = len(first_block(out))
        checker.check(got == 0 and shown == fits,
                      f"COLUMNS={columns!r}: {shown} columns in the first block, expected {fits}")


# How bytes show in a cell: runs of one byte get a count from 4 bytes (not
# printable) or 16 (printable) on. (what, lcs1.lcsFilename's bytes, the cell)
CELLS = [
    ("three bytes 01, four DE", b"\x01\x01\x01\xde\xde\xde\xde", '"\\x01\\x01\\x01\\xDE{4}"'),
    ("fifteen A, sixteen B", b"A" * 15 + b"B" * 16, '"' + "A" * 15 + 'B{16}"'),
]


def check_cells(root):
    for n, (what, name, cell) in enumerate(CELLS):
        paths = write(fresh(root, f"cell{n}"), [("a.txt", STANDIN2),
                                                ("b.txt", with_line(STANDIN2, 16, b"lcs1.lcsFilename: " + name))])
        got, out, _ = run(paths)
        tables = parse_text(out)
        row = tables[0]["rows"].get("lcs1.lcsFilename") if tables else None
        shown = row and row[1].get(tables[0]["heads"][1])
        checker.check(got == 1 and shown == cell, f"a cell, {what}: status {got}, shows {shown}, expected {cell}")


def odd_cells(page, probe):
    """{row key: [odd?]} of a probe's rows that differ."""
    if not os.path.exists(page):
        return {}
    with open(page, encoding="ascii") as f:
        rows = Page(f.read()).rows.get(probe, {})
    return {key: ["odd" in classes for classes, _, _ in cells] for key, cells in rows.items()
            if any("odd" in classes for classes, _, _ in cells)}


def set_apart(page, probe, text):
    """The classes that every cell showing text has and no cell with a value has."""
    with open(page, encoding="ascii") as f:
        cells = [cell for row in Page(f.read()).rows.get(probe, {}).values() for cell in row]
    marked = [classes for classes, _, shown in cells if shown == text]
    values = [classes for classes, _, shown in cells if shown[:1].isdigit()]
    if not marked or not values:
        return set()
    return set.intersection(*marked) - set.union(*values)


def check_page(root):
    """Report text, file names and the reasons for skipped files reach the page as text."""
    folder = fresh(root, "escaping")
    marked = b"lcs1.lcsFilename: Tom & Jerry <b>x</b> \"q\" 'a'"
    write(folder, [("R&D's_varnek2.txt", with_line(STANDIN2, 16, marked)), ("plain_varnek2.txt", STANDIN2),
                   ("stray.txt", b"<b>x</b>\r\n")])
    page = os.path.join(root, "escaping.html")
    got, _, err = run(["--html", page, folder])
    with open(page, "rb") as f:
        text = f.read()
    for what, raw, escaped in (
            ("report text", b"Tom & Jerry <b>x</b>", b"Tom &amp; Jerry &lt;b&gt;x&lt;/b&gt; &quot;q&quot;"),
            ("a file name", b"R&D's", b"R&amp;D"),
            ("a skipped file's reason", b"found \"<b>x</b>\"", b"found &quot;&lt;b&gt;x&lt;/b&gt;&quot;")):
        checker.check(got == 1 and raw not in text and escaped in text,
                      f"the page, {what}: status {got}, raw {raw in text}, escaped {escaped in text}; "
                      f"stderr {err[:300]!r}")
    members = Page(text.decode("ascii")).members
    checker.check(any(title and title.endswith("R&D's_varnek2.txt") for title in members),
                  f"the page, a file name in a title: {members}")


def check_failures(root):
    """'--' ends the options; a page this run created and could not write is removed."""
    folder = fresh(root, "dashes")
    write(folder, [("-a.txt", STANDIN1), ("--all", STANDIN1)])
    got, out, err = run(["--", "-a.txt", "--all"], cwd=folder)
    tables = parse_text(out)
    columns = tables and columns_of(tables[0])
    checker.check(got == 0 and columns == [["-a", "--all"]],
                  f"'--' then files named like options: status {got}, columns {columns}, stderr {err!r}")

    if emulator:
        print("note: a page cut short by the file size limit is checked natively only")
        return
    if sys.platform == "win32":
        print("note: a page cut short by a file size limit is checked on POSIX hosts only: "
              "Windows has no such limit (RLIMIT_FSIZE)")
        return
    paths = write(fresh(root, "size-limit"), [("a.txt", STANDIN1), ("b.txt", STANDIN1)])
    page = os.path.join(root, "size-limit", "page.html")

    def limited():
        import resource
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # a write past the limit fails with EFBIG
        resource.setrlimit(resource.RLIMIT_FSIZE, (1024, 1024))

    done = subprocess.run(command + ["--html", page] + paths, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=ENVIRONMENT, preexec_fn=limited, check=False)
    checker.check(done.returncode == 2 and done.stdout == b"" and not os.path.exists(page)
                  and b"cannot write the HTML page" in done.stderr,
                  f"a page past the file size limit: status {done.returncode}, left behind "
                  f"{os.path.exists(page)}, stderr {done.stderr!r}")


root = tempfile.mkdtemp(prefix="varnek-compare-edges-")
try:
    check_limits(root)
    check_about_labels(root)
    check_order(root)
    check_folders(root)
    check_tables(root)
    check_layout(root)
    check_cells(root)
    check_page(root)
    check_failures(root)
finally:
    shutil.rmtree(root)
checker.finish()
