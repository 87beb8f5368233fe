"""varnek-compare on tables of small reports named one by one: the stand-in's
reports, the fixtures in tests/fixtures/compare and variants made from them
below, each with the exit status and the rows it must mark next to it, and
which of them share a column for being identical.

usage: compare_cases.py --expected DIR --fixtures DIR [--probe NAME]... -- [emulator...] varnek-compare

The probes named with --probe are run (through the same emulator) and their
reports compared with themselves."""
import json
import os
import re
import shutil
import sys
import tempfile

from compare_reports import (environment_without_columns, test_arguments, GUARDED_ROWS, fresh, keys,
                             parse_text, read, runner, with_answer, with_line)
from harness import Checker, run_stdout_closed, run_to_file, run_to_full_disk

options, command = test_arguments(lambda parser: parser.add_argument("--probe", action="append", default=[]))
emulator = command[:-1]


STANDIN1 = read(options.expected, "varnek1-standin.txt")
STANDIN2 = read(options.expected, "varnek2-standin.txt")
STANDIN2W = read(options.expected, "varnek2w-standin.txt")
GUARDED1 = read(options.fixtures, "varnek1-guarded.txt")      # five answers edited
UNTOUCHED2 = read(options.fixtures, "varnek2-untouched.txt")  # neither route wrote: raw 0xDE


def lf(report):
    return report.replace(b"\r\n", b"\n")


VARNEK2_ROWS = (["type", "sizeof(LOGCOLORSPACE)", "ret1, err1, lcs1.lcsSize",
                 "ret2, err2, lcs2.lcsSize", "compare"]
                + [f"{record}.{field}" for record in ("lcs1", "lcs2")
                   for field in ("lcsSignature", "lcsVersion", "lcsSize", "lcsCSType",
                                 "lcsIntent", "lcsEndpoints", "lcsGammaRed", "lcsGammaGreen",
                                 "lcsGammaBlue", "lcsFilename")])
WINDOWS_NAME = b"C:\\Windows\\system32\\spool\\drivers\\color\\sRGB Color Space Profile.icm"

# Reports that compare: (what, [(file name, content)], status, rows marked, {row: cells}).
COMPARED = [
    ("identical varnek1", [("a.txt", STANDIN1), ("b.txt", STANDIN1)], 0, set(), {}),
    ("identical varnek2w", [("a.txt", STANDIN2W), ("b.txt", STANDIN2W)], 0, set(), {}),
    ("one value differs",
     [("a.txt", STANDIN1),
      ("b.txt", with_answer(STANDIN1, "[1,1,2]", b"ret:1, LastError:0, log.lcsSize:328"))],
     1, {"[1,1,2]"}, {"[1,1,2]": ["1 123456 328", "1 0 328"]}),
    ("SEH against a result",
     [("a.txt", STANDIN1),
      ("b.txt", with_answer(STANDIN1, "[1,2,2]", b"ret:0, LastError:998, log.lcsSize:-825307442"))],
     1, {"[1,2,2]"}, {"[1,2,2]": ["SEH", "0 998 -825307442"], "[1,2,3]": ["SEH", "SEH"]}),
    ("the stand-in against the guarded fixture",
     [("standin.txt", STANDIN1), ("guarded.txt", GUARDED1)], 1, GUARDED_ROWS,
     {"[1,1,3]": ["1 123456 328", "0 87 -825307442"]}),
    ("three reports, one odd",
     [("x.txt", STANDIN1), ("y.txt", GUARDED1), ("z.txt", STANDIN1)], 1, GUARDED_ROWS,
     {"[1,2,4]": ["SEH", "0 998 -825307442", "SEH"]}),
    # The 512-byte buffer loses the end of a run that dies: files end at any byte.
    ("cut inside the header of [2,1,0]",
     [("whole.txt", STANDIN1), ("cut.txt", STANDIN1[:4096])], 1, keys("[2,1,0]", "[2,2,4]"),
     {"[1,2,4]": ["SEH", "SEH"], "[2,1,0]": ["0 6 -825307442", "missing"]}),
    ("cut inside the answer of [0,2,3]",
     [("cut.txt", STANDIN1[:1536]), ("whole.txt", STANDIN1)], 1, keys("[0,2,3]", "[2,2,4]"),
     {"[0,2,2]": ["0 6 -825307442"] * 2, "[0,2,3]": ["missing", "0 6 -825307442"]}),
    ("cut after a whole line, twice alike",
     [("a.txt", STANDIN1[:STANDIN1.index(b"#[1,0,0]")]),
      ("b.txt", STANDIN1[:STANDIN1.index(b"#[1,0,0]")])], 1, keys("[1,0,0]", "[2,2,4]"),
     {"[0,2,4]": ["0 6 -825307442"] * 2, "[1,0,0]": ["missing", "missing"]}),
    ("an empty file is a report cut before its first line",
     [("empty.txt", b""), ("whole.txt", STANDIN2)], 1, set(VARNEK2_ROWS),
     {"type": ["missing", "14"]}),
    ("no line end after the last line: it may be cut",
     [("a.txt", STANDIN2), ("b.txt", STANDIN2[:-2])], 1, {"lcs2.lcsFilename"}, {}),
    ("a CR without its LF ends the last line",
     [("a.txt", STANDIN2), ("b.txt", STANDIN2[:-1])], 0, set(), {}),
    ("LF against CR LF, varnek1", [("crlf.txt", STANDIN1), ("lf.txt", lf(STANDIN1))], 0, set(), {}),
    ("LF against CR LF, varnek2", [("crlf.txt", STANDIN2), ("lf.txt", lf(STANDIN2))], 0, set(), {}),
    ("blank lines after the report", [("a.txt", STANDIN1), ("b.txt", STANDIN1 + b"\r\n\n")],
     0, set(), {}),
    ("raw 0xDE bytes, escaped",
     [("standin.txt", STANDIN2), ("untouched.txt", UNTOUCHED2)], 1,
     set(VARNEK2_ROWS) - {"sizeof(LOGCOLORSPACE)"},
     {"lcs1.lcsFilename": ['""', '"\\xDE{260}"'], "lcs2.lcsEndpoints": ["00000000", "DEDEDEDE"],
      "ret1, err1, lcs1.lcsSize": ["1 123456 328", "0 6 -555819298"],
      "sizeof(LOGCOLORSPACE)": ["328", "328"]}),
    ("the same raw bytes agree",
     [("one.txt", UNTOUCHED2), ("two.txt", lf(UNTOUCHED2))], 0, set(),
     {"lcs2.lcsFilename": ['"\\xDE{260}"'] * 2}),
    ("a Windows path stays readable; control bytes are escaped",
     [("a.txt", with_line(STANDIN2, 16, b"lcs1.lcsFilename: " + WINDOWS_NAME)),
      ("b.txt", with_line(STANDIN2, 16, b"lcs1.lcsFilename: \\x41\x1b[2J{12}\x7f"))],
     1, {"lcs1.lcsFilename"},
     {"lcs1.lcsFilename": ['"' + WINDOWS_NAME.decode() + '"', '"\\x5Cx41\\x1B[2J\\x7B12}\\x7F"']}),
]

# Files that stop the comparison: (what, files, text stderr names, status 2).
REFUSED = [
    ("a probe's output under run-probes' title",
     [("a.txt", STANDIN1), ("titled.txt", b"== varnek1 (stand-in GDI) ==\r\n" + STANDIN1)],
     "titled.txt: line 1: "),
    ("binary noise", [("a.txt", STANDIN1), ("noise.bin", bytes(range(256)) * 8)],
     "noise.bin: line 1: "),
    ("a line that makes no sense in the middle",
     [("a.txt", STANDIN1), ("odd.txt", with_line(STANDIN1, 50, b"--"))], "odd.txt: line 50: "),
    ("a header with the wrong labels",
     [("a.txt", STANDIN1),
      ("odd.txt", STANDIN1.replace(b"#[0,1,2]:GetLogColorSpace(NULL, &log, sizeof",
                                   b"#[0,1,2]:GetLogColorSpace(NULL, NULL, sizeof"))],
     "odd.txt: line 24: "),
    ("a value that is not a number",
     [("a.txt", STANDIN2), ("odd.txt", with_line(STANDIN2, 7, b"lcs1.lcsSignature: 50534f43"))],
     "odd.txt: line 7: "),
    # %08lX prints eight digits, never more: a ninth is no value the probe wrote.
    ("nine hex digits",
     [("a.txt", STANDIN2), ("odd.txt", with_line(STANDIN2, 7, b"lcs1.lcsSignature: 050534F43"))],
     "odd.txt: line 7: "),
    ("a sign where the probe prints an unsigned value",
     [("a.txt", STANDIN2), ("odd.txt", with_line(STANDIN2, 1, b"type: -14"))], "odd.txt: line 1: "),
    ("more after the last value of a line",
     [("a.txt", STANDIN2), ("odd.txt", with_line(STANDIN2, 5, b"compare:222 (bytes differ)"))],
     "odd.txt: line 5: "),
    ("text after the end of the report",
     [("a.txt", STANDIN1), ("long.txt", STANDIN1 + b"Got SEH\r\n")], "long.txt: line 137: "),
    ("a cut line that no report line begins with",
     [("a.txt", STANDIN1), ("odd.txt", STANDIN1[:STANDIN1.index(b"#[1,0,0]")] + b"#[1,0,9")],
     "odd.txt: line 48: "),
    # An empty file fits every probe: the others must leave it one to choose.
    ("an empty file among two probes' reports",
     [("empty.txt", b""), ("w.txt", STANDIN2W), ("one.txt", STANDIN1)],
     "empty.txt: line 1: the report ends before it shows which probe wrote it "
     "(varnek1, varnek2 or varnek2w)"),
    ("a varnek2 size line missing, among varnek2 and varnek2w reports",
     [("a.txt", STANDIN2), ("w.txt", STANDIN2W), ("cut.txt", b"type: 14\r\n")],
     "cut.txt: line 2: the report ends before it shows which probe wrote it (varnek2 or varnek2w)"),
    ("only empty files", [("a.txt", b""), ("b.txt", b"\r\n")],
     "a.txt: line 1: the report ends before it shows which probe wrote it"),
    ("a file that is not there", [("a.txt", STANDIN1), ("gone.txt", None)], "gone.txt: "),
    ("an about file that is none", [("a.txt", STANDIN1), ("b.txt", STANDIN1),
                                     ("X_about.txt", b"notes\r\n")],
     "X_about.txt: not an about file"),
]

# Which reports share a column, where some do: identical but for their line ends
# and blank lines at the end. Elsewhere each report has a column of its own.
GROUPED = {
    "identical varnek1": [["a", "b"]],
    "identical varnek2w": [["a", "b"]],
    "three reports, one odd": [["x", "z"], ["y"]],
    "a CR without its LF ends the last line": [["a", "b"]],
    "LF against CR LF, varnek1": [["crlf", "lf"]],
    "LF against CR LF, varnek2": [["crlf", "lf"]],
    "blank lines after the report": [["a", "b"]],
    "the same raw bytes agree": [["one", "two"]],
}

# The reports cut short, marked so in the list of columns ("not written" where
# the file holds nothing), and counted as not written in full in the summary.
UNWRITTEN = {"an empty file is a report cut before its first line": {"empty"}}
CUT_SHORT = {
    "cut inside the header of [2,1,0]": {"cut"},
    "cut inside the answer of [0,2,3]": {"cut"},
    "cut after a whole line, twice alike": {"a", "b"},
    "an empty file is a report cut before its first line": {"empty"},
    "no line end after the last line: it may be cut": {"b"},
}

checker = Checker("varnek-compare cases")


def write_reports(folder, reports):
    paths = []
    for name, content in reports:
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if content == "folder":
            os.makedirs(path)
        elif content is not None:
            with open(path, "wb") as f:
                f.write(content)
        paths.append(path)
    return paths


run = runner(command)


def one_table(what, out):
    tables = parse_text(out)
    checker.check(len(tables) == 1, f"{what}: {len(tables)} tables, expected 1")
    return tables[0] if tables else None


def check_compared(what, reports, status, marked, cells, folder):
    """With --all, one column per report in the order named, each cell as
    expected; then without it, identical reports in one column."""
    html = os.path.join(folder, "page.html")
    paths = write_reports(folder, reports)
    got, out, err = run(["--all", "--html", html] + paths)
    checker.check(got == status, f"{what}: exit status {got}, expected {status}; stderr {err!r}")
    checker.check(err == b"", f"{what}: stderr {err[:300]!r}")
    checker.check(all(0x20 <= b <= 0x7E or b in b"\r\n" for b in out),
                  f"{what}: stdout holds bytes that are not printable ASCII")
    if got not in (0, 1):
        return
    table = one_table(what, out)
    if table is None:
        return
    names = [os.path.splitext(name)[0] for name, _ in reports]
    heads = table["heads"]
    checker.check([table["members"].get(head) for head in heads] == [[name] for name in names],
                  f"{what}: columns {table['members']}, expected {names} in that order")
    cut = {table["members"][head][0] for head in table["cut"]}
    checker.check(cut == CUT_SHORT.get(what, set()),
                  f"{what}: cut short {sorted(cut)}, expected {sorted(CUT_SHORT.get(what, set()))}")
    unwritten = {table["members"][head][0] for head in table["unwritten"]}
    checker.check(unwritten == UNWRITTEN.get(what, set()),
                  f"{what}: not written {sorted(unwritten)}, expected {sorted(UNWRITTEN.get(what, set()))}")
    rows = table["rows"]
    is_varnek1 = any(content.startswith(b"sizeof") for _, content in reports)
    row_count, noun = (45, "case") if is_varnek1 else (25, "line")
    checker.check(len(rows) == row_count, f"{what}: {len(rows)} rows, expected {row_count}")
    got_marked = {key for key, (mark, _) in rows.items() if mark}
    checker.check(got_marked == marked,
                  f"{what}: marked {sorted(got_marked)}, expected {sorted(marked)}")
    agreeing = row_count - len(marked)
    summary = table["summary"] or ""
    expected_summary = (f"{agreeing} {noun} agrees" if agreeing == 1 else f"{agreeing} {noun}s agree") \
        + (", 1 differs" if len(marked) == 1 else f", {len(marked)} differ")
    checker.check(summary.startswith(expected_summary),
                  f"{what}: summary {summary!r}, expected {expected_summary!r}...")
    not_written = len(cut)
    ending = (f"; {not_written} report{'' if not_written == 1 else 's'} not written in full." if not_written
              else ".")
    checker.check(summary.endswith(ending) and summary.count("not written") == (1 if not_written else 0),
                  f"{what}: summary {summary!r}, expected it to end {ending!r}")
    for key, expected_cells in cells.items():
        shown = [rows[key][1].get(head) for head in heads] if key in rows else None
        checker.check(shown == expected_cells,
                      f"{what}: row {key} shows {shown}, expected {expected_cells}")
    with open(html, "rb") as f:
        page = f.read()
    checker.check(all(b < 0x80 for b in page), f"{what}: the page holds bytes above 0x7F")
    lowered = page.lower()
    for outside in (b"<script", b"src=", b"href=", b"url(", b"@import", b"<link"):
        checker.check(outside not in lowered, f"{what}: the page holds {outside!r}")
    highlighted = page.count(b'<tr class="differ">')
    checker.check(highlighted == len(marked),
                  f"{what}: {highlighted} rows highlighted, expected {len(marked)}")

    grouped_status, out, err = run(paths)
    table = one_table(what, out)
    if table is None:
        return
    expected = GROUPED.get(what, [[name] for name in names])
    checker.check(grouped_status == status and err == b"",
                  f"{what}, grouped: exit status {grouped_status}, stderr {err[:300]!r}")
    checker.check([table["members"].get(head) for head in table["heads"]] == expected,
                  f"{what}, grouped: columns {table['members']}, expected {expected}")
    checker.check({key for key, (mark, _) in table["rows"].items() if mark} == marked,
                  f"{what}, grouped: other rows marked")


def check_refused(what, reports, message, folder):
    html = os.path.join(folder, "page.html")
    got, out, err = run(["--html", html] + write_reports(folder, reports))
    checker.check(got == 2, f"{what}: exit status {got}, expected 2")
    checker.check(out == b"", f"{what}: stdout holds {out[:200]!r}")
    checker.check(not os.path.exists(html), f"{what}: the HTML page was written")
    checker.check(all(0x20 <= b <= 0x7E or b in b"\r\n" for b in err),
                  f"{what}: stderr holds bytes that are not printable ASCII: {err!r}")
    lines = err.decode("ascii", "replace").replace(folder + os.sep, "").splitlines()
    checker.check(len(lines) == 1 and message in lines[0],
                  f"{what}: stderr {err!r}, expected one line holding {message!r}")


def check_bad_use(folder):
    report = write_reports(folder, [("a.txt", STANDIN1)])[0]
    for what, arguments in (("one report", [report]), ("no report", []),
                            ("an unknown option", ["--colour", report, report]),
                            ("--html without a file", [report, report, "--html"]),
                            ("--html twice", ["--html", "x.html", "--html", "y.html", report, report])):
        got, out, err = run(arguments)
        checker.check(got == 2 and out == b"" and err.startswith(b"varnek-compare: ")
                      and b"usage: varnek-compare" in err,
                      f"bad use, {what}: status {got}, stdout {out[:100]!r}, stderr {err[:200]!r}")
    got, out, _ = run(["--", report, report])
    checker.check(got == 0 and out.startswith(b"varnek1:"), f"'--' before the reports: status {got}")


def check_unwritable(folder):
    """An output that cannot be written, the page, the JSON or the text on
    standard output: status 2, one line on stderr naming it and why, no table."""
    paths = write_reports(folder, [("a.txt", STANDIN1), ("b.txt", STANDIN1)])
    full = not emulator and os.path.exists("/dev/full")  # opens, then every write fails
    for option, what in (("--html", b"the HTML page"), ("--json", b"the JSON")):
        targets = [os.path.join(folder, "no-such-folder", "result")] + (["/dev/full"] if full else [])
        for target in targets:
            got, out, err = run([option, target] + paths)
            checker.check(got == 2 and out == b"" and err.count(b"\n") == 1
                          and re.search(re.escape(target.encode() + b": cannot write " + what)
                                        + rb": \S", err),
                          f"{option} {target}: status {got}, stdout {out[:100]!r}, stderr {err!r}")
    if full:
        checker.check(os.path.exists("/dev/full") and not os.path.isfile("/dev/full"),
                      "/dev/full is gone or became a regular file")
    if sys.platform == "win32":
        return
    environment = environment_without_columns()
    for what, runs, arguments, lost in (
            ("the text to a full disk", run_to_full_disk, paths, b"the text tables"),
            ("the text with standard output closed", run_stdout_closed, paths, b"the text tables"),
            ("--help to a full disk", run_to_full_disk, ["--help"], b"the usage")):
        got, _, err = runs(command + arguments, env=environment)
        checker.check(got == 2 and err.count(b"\n") == 1
                      and re.search(rb"^varnek-compare: standard output: cannot write " + lost
                                    + rb": \S", err),
                      f"{what}: status {got}, stderr {err!r}")


def check_names(folder):
    """Column labels: file names without folders and extension; a shared name numbered."""
    paths = write_reports(folder, [("one/report.txt", STANDIN1), ("two/report.txt", STANDIN1),
                                   ("three/x.y.log", STANDIN1), ("noext", STANDIN1)])
    got, out, _ = run(["--all"] + paths)
    table = one_table("names from paths", out)
    members = table and [table["members"][head] for head in table["heads"]]
    checker.check(got == 0 and members == [["report"], ["report (2)"], ["x.y"], ["noext"]],
                  f"names from paths: status {got}, columns {members}")
    if emulator or sys.platform == "win32":
        print("note: file names of any bytes are checked natively on POSIX systems only")
        return
    # A name's bytes reach every output as the text shows them: \xHH, never raw.
    odd = os.path.join(os.fsencode(folder), b"caf\xe9 \x01.txt")
    with open(odd, "wb") as f:
        f.write(STANDIN1)
    page, result = os.path.join(folder, "names.html"), os.path.join(folder, "names.json")
    got, out, err = run(["--all", "--html", page, "--json", result, os.fsdecode(odd), paths[0]])
    table = one_table("a name of odd bytes", out)
    members = table and [table["members"][head] for head in table["heads"]]
    with open(page, "rb") as f:
        page_text = f.read()
    with open(result, "rb") as f:
        result_text = f.read()
    shown = folder.encode() + b"/caf\\xE9 \\x01.txt"
    checker.check(got == 0 and err == b"" and members == [["caf\\xE9 \\x01"], ["report"]]
                  and all(b < 0x80 for b in page_text + result_text)
                  and shown in page_text and json.dumps(shown.decode()).encode() in result_text,
                  f"a name of odd bytes: status {got}, stderr {err!r}, columns {members}; "
                  f"shown as {shown!r} on the page: {shown in page_text}, in the JSON: "
                  f"{json.dumps(shown.decode()).encode() in result_text}")
    # And where it is named as skipped: an empty file among two probes' reports.
    mixed = os.path.join(folder, "mixed")
    write_reports(mixed, [("a.txt", STANDIN1), ("w.txt", STANDIN2W)])
    with open(os.path.join(os.fsencode(mixed), b"caf\xe9 \x01.txt"), "wb"):
        pass
    got, _, err = run([mixed])
    skipped = (f"varnek-compare: skipped {mixed}/caf\\xE9 \\x01.txt: line 1: the report ends "
               f"before it shows which probe wrote it").encode()
    checker.check(got == 0 and err.startswith(skipped) and err.count(b"\n") == 1,
                  f"a name of odd bytes skipped: status {got}, stderr {err!r}")


def check_probes_apart(folder):
    """Reports of several probes named together: one table per probe, in the
    probes' order; status 1 when any differs."""
    for what, reports, status, tables in (
            ("three probes, all agreeing",
             [("w1.txt", STANDIN2W), ("one.txt", STANDIN1), ("two.txt", STANDIN2),
              ("w2.txt", STANDIN2W), ("one-again.txt", STANDIN1)],
             0, [("varnek1", [["one", "one-again"]]), ("varnek2", [["two"]]),
                 ("varnek2w", [["w1", "w2"]])]),
            ("one probe differs",
             [("a2.txt", STANDIN2), ("a1.txt", STANDIN1), ("b2.txt", UNTOUCHED2),
              ("b1.txt", STANDIN1)],
             1, [("varnek1", [["a1", "b1"]]), ("varnek2", [["a2"], ["b2"]])])):
        got, out, err = run(write_reports(fresh(folder, f"status{status}"), reports))
        shown = [(table["title"].split(":")[0],
                  [table["members"][head] for head in table["heads"]]) for table in parse_text(out)]
        checker.check(got == status and err == b"" and shown == tables,
                      f"{what}: status {got}, stderr {err!r}, tables {shown}, expected {tables}")


def check_probes(folder):
    """Each probe's own report, from this build, agrees with itself."""
    for probe in options.probe:
        path = os.path.join(folder, os.path.basename(probe) + ".txt")
        status, report, _ = run_to_file(emulator + [probe])
        checker.check(status == 0, f"{probe}: exit status {status}")
        with open(path, "wb") as f:
            f.write(report)
        got, out, err = run([path, path])
        checker.check(got == 0 and err == b"" and b" 0 differ." in out,
                      f"{probe}'s report against itself: status {got}, stderr {err!r}, "
                      f"summary {out.splitlines()[-1:]!r}")


def check_found(folder):
    """The inputs the fuzzer found faults with, as reports and as about files:
    each compared or refused, never a crash."""
    found = os.path.join(options.fixtures, "found")
    for n, name in enumerate(sorted(os.listdir(found))):
        content = read(found, name)
        case = fresh(folder, f"input{n}")
        paths = write_reports(case, [("A_varnek1.txt", STANDIN1), ("A_about.txt", content),
                                     ("input.txt", content)])
        for what, arguments in ((f"{name} as a report", [paths[0], paths[2]]),
                                (f"{name} as an about file", [paths[0], paths[0]])):
            got, out, err = run(arguments)
            checker.check(got in (0, 1) or (got == 2 and out == b"" and err.count(b"\n") == 1),
                          f"{what}: status {got}, stdout {out[:100]!r}, stderr {err[:300]!r}")


root = tempfile.mkdtemp(prefix="varnek-compare-")
try:
    for n, case in enumerate(COMPARED):
        check_compared(*case, fresh(root, f"compared{n}"))
    for n, case in enumerate(REFUSED):
        check_refused(*case, fresh(root, f"refused{n}"))
    check_bad_use(fresh(root, "bad-use"))
    check_names(fresh(root, "names"))
    check_probes_apart(fresh(root, "probes-apart"))
    check_found(fresh(root, "found"))
    check_unwritable(fresh(root, "unwritable"))
    check_probes(fresh(root, "probes"))
finally:
    shutil.rmtree(root)
checker.finish()
