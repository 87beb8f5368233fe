"""varnek-compare's view by case and its JSON.

On the folder fixture (compare_reports.make_fleet): the view by case against
the column view of the same reports (each row's answers, counted by report,
the most common first, "no answer" for the reports that stop before or
inside the row), the platforms of the answers that are not the most common,
and the JSON read back against both text views (every JSON checked against
its schema, docs/varnek-compare.schema.json).
On small folders, a table of rows by case: one "no answer" for a report
cut inside the row and one cut before it, equally common answers in column
order, platforms as numbers and "and N more"; bytes shown as \\xHH in the
JSON, and the page by case's escaping and folded reports. Then which view
varnek-compare chooses by itself (the columns are kept while they fit; over
200 reports, or a table of more than three blocks, is shown by case and
says so), what the options choose, and the generated fleet of 30,000 reports
(fleet_run.py, --fleet: made and compared once for this test and
compare.html): its text in a few hundred lines, its JSON against its text.

usage: compare_by_case.py --expected DIR --fixtures DIR --fleet DIR -- [emulator...] varnek-compare"""
import os
import re
import shutil
import sys
import tempfile

from compare_reports import (test_arguments, load_result, make_fleet, parse_cases, parse_text, read,
                             runner, with_answer)
from harness import Checker
import fleet_run
import many_reports

options, command = test_arguments(lambda parser: parser.add_argument("--fleet", required=True))

FEW_HUNDRED_LINES = 1000
# A title's reason where varnek-compare chose the view by case itself: the
# column view would list more reports than a person reads, or wrap into more
# blocks than a person follows.
TOO_MANY = ", shown by case (more than 200 reports to list; --by-column lists them); "
TOO_WIDE = ", shown by case (the columns would not fit; --by-column shows them); "

checker = Checker("varnek-compare by case")


run = runner(command)


def probe_of(table):
    return table["title"].split(":")[0]


def by_case_from_columns(table):
    """What the view by case must show for a column table: per row, each
    answer once with its reports, the most common first, equally common ones
    in column order."""
    rows = {}
    for key, (marked, cells) in table["rows"].items():
        counts = {}
        for head in table["heads"]:
            answer = cells[head] if cells[head] != "missing" else "no answer"
            counts[answer] = counts.get(answer, 0) + len(table["members"][head])
        ordered = sorted(counts.items(), key=lambda item: -item[1])  # stable: column order
        rows[key] = (marked, [(reports, answer) for answer, reports in ordered])
    return rows


def shown(cases_table):
    return {key: (marked, [(reports, answer) for reports, answer, _ in answers])
            for key, (marked, answers) in cases_table["rows"].items()}


def check_json_against_columns(result, columns_tables):
    probes = result.get("probes", [])
    checker.check([p["probe"] for p in probes] == [probe_of(t) for t in columns_tables],
                  f"JSON probes {[p.get('probe') for p in probes]}")
    for probe, table in zip(probes, columns_tables):
        name = probe["probe"]
        members = [[m["label"] + (f" (exit status {m['exitStatus']})"
                                  if m["exitStatus"] not in (None, 0) else "")
                    for m in column["members"]] for column in probe["columns"]]
        expected = [table["members"][head] for head in table["heads"]]
        checker.check(members == expected, f"JSON {name}: members {members}, text {expected}")
        checker.check([c["head"] for c in probe["columns"]] == table["heads"],
                      f"JSON {name}: heads {[c['head'] for c in probe['columns']]}")
        cut = {column["head"] for column in probe["columns"] if column["cutShort"]}
        checker.check(cut == table["cut"], f"JSON {name}: cut short {cut}, text {table['cut']}")
        for r, row in enumerate(probe["rows"]):
            marked, cells = table["rows"].get(row["key"], (None, {}))
            answers = row["answers"]
            got = {column["head"]: answers[column["cells"][r]]["cell"] or "missing"
                   for column in probe["columns"]}
            cells = {head: cell for head, cell in cells.items() if head in table["heads"]}
            checker.check(got == cells and row["differs"] == marked,
                          f"JSON {name} {row['key']}: cells {got}, differs {row['differs']}; "
                          f"text {cells}, marked {marked}")
        checker.check(probe["summary"] == table["summary"],
                      f"JSON {name}: summary {probe['summary']!r}, text {table['summary']!r}")


def check_json_against_cases(result, cases_tables):
    for probe, table in zip(result.get("probes", []), cases_tables):
        got = {row["key"]: [(g["reports"], g["cell"] if g["cell"] is not None else "no answer")
                            for g in row["groups"]] for row in probe["rows"]}
        expected = {key: answers for key, (_, answers) in shown(table).items()}
        differing = [key for key in sorted(set(got) | set(expected)) if got.get(key) != expected.get(key)]
        checker.check(not differing, f"JSON {probe['probe']}: groups differ from the text by case "
                                     f"in {differing[:3]}: {[got.get(k) for k in differing[:3]]}, "
                                     f"text {[expected.get(k) for k in differing[:3]]}")


STANDIN1 = read(options.expected, "varnek1-standin.txt")
STANDIN2 = read(options.expected, "varnek2-standin.txt")


def cut_inside(report, key):
    """A varnek1 report that ends inside case key's answer line."""
    at = report.index(b"#" + key.encode() + b":")
    return report[:report.index(b"\r\n", at) + 2 + 10]


def cut_before(report, key):
    return report[:report.index(b"#" + key.encode() + b":")]


def windows(version, computer):
    """An about file from before varnek-facts: the version `ver` gave."""
    return f"computer: {computer}\r\nwindows version: {version}\r\n".encode("ascii")


OTHER = b"ret:0, LastError:87, log.lcsSize:-825307442"
UNKNOWN = "unknown {0}; unknown {0}; unknown {0}"

# A row's answers by case on small folders: (what, the files, the row, its answers as the
# text shows them: reports, answer, platforms). A report without an about file is on an
# "unknown" platform.
ANSWERS = [
    ("one cut inside the case and one before it: one \"no answer\" of two reports",
     [(f"S{n}_varnek1.txt", STANDIN1) for n in range(3)] +
     [("X_varnek1.txt", cut_inside(STANDIN1, "[2,1,0]")), ("Y_varnek1.txt", cut_before(STANDIN1, "[2,1,0]"))],
     "[2,1,0]", [(3, "0 6 -825307442", None), (2, "no answer", "on " + UNKNOWN.format(2))]),
    ("the most common answer first, wherever its column comes",
     [("A_varnek1.txt", with_answer(STANDIN1, "[1,1,3]", OTHER)), ("P_varnek1.txt", STANDIN1),
      ("Q_varnek1.txt", STANDIN1)],
     "[1,1,3]", [(2, "1 123456 328", None), (1, "0 87 -825307442", "on " + UNKNOWN.format(1))]),
    ("equally common answers in the order of their columns",
     [("P_varnek1.txt", STANDIN1), ("Q_varnek1.txt", with_answer(STANDIN1, "[1,1,3]", OTHER))],
     "[1,1,3]", [(1, "1 123456 328", None), (1, "0 87 -825307442", "on " + UNKNOWN.format(1))]),
    ("four Windows versions: three, as numbers, and how many more",
     [(f"S{n}_varnek1.txt", STANDIN1) for n in range(5)] +
     [item for n, version in enumerate(("10.0.19045", "6.1.7601", "6.3.9600", "6.2.9200"))
      for item in ((f"V{n}_varnek1.txt", with_answer(STANDIN1, "[1,1,3]", OTHER)),
                   (f"V{n}_about.txt", windows(version, f"V{n}")))],
     "[1,1,3]", [(5, "1 123456 328", None),
                 (4, "0 87 -825307442", "on 6.1.7601 1, 6.2.9200 1, 6.3.9600 1 and 1 more; unknown 4; unknown 4")]),
]


def check_answers(root):
    for n, (what, files, key, expected) in enumerate(ANSWERS):
        folder = os.path.join(root, f"answers{n}")
        os.makedirs(folder)
        for name, content in files:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(content)
        json_path = os.path.join(root, f"answers{n}.json")
        status, out, err = run(["--by-case", "--json", json_path, folder])
        cases = parse_cases(out)
        got = cases[0]["rows"].get(key, (None, None))[1] if cases else None
        checker.check(status == 1 and err == b"" and got == expected,
                      f"by case, {what}: status {status}, stderr {err[:200]!r}, {key}: {got}, "
                      f"expected {expected}")
        result = load_result(json_path, checker, f"by case, {what}")
        check_json_against_cases(result, cases)
        if n == 0:
            # In the JSON, the answers that are none: cut off with the line as far as
            # it goes, and missing.
            row = next(row for row in result["probes"][0]["rows"] if row["key"] == key)
            nones = sorted((answer["state"], answer["line"]) for answer in row["answers"]
                           if answer["state"] != "present")
            checker.check(nones == [("cut off", "ret:0, Las"), ("missing", None)],
                          f"JSON, {what}: the answers that are none: {nones}")


def check_escaping(root):
    """Bytes shown as \\xHH reach the JSON as the text shows them; on the page by case an
    answer's platforms are text, and its folded reports are those of all its columns."""
    folder = os.path.join(root, "escaping")
    os.makedirs(folder)
    odd_name = STANDIN2.replace(b"lcs1.lcsFilename: \r\n", b"lcs1.lcsFilename: a\\b\x01\"c\"\r\n")
    system = b"system: Windows\r\nsystem name: Tom & Jerry <b>\r\nsystem version: 10.0.19045\r\n"
    files = [(f"S{n}_varnek1.txt", STANDIN1) for n in range(3)] + [
        ("N_varnek2.txt", STANDIN2), ("O_varnek2.txt", odd_name),
        ("T_varnek1.txt", with_answer(STANDIN1, "[1,1,3]", OTHER)),
        ("U_varnek1.txt", with_answer(with_answer(STANDIN1, "[1,1,3]", OTHER), "[1,1,4]", OTHER))]
    files += [(f"{stem}_about.txt", system + f"computer: {stem}\r\n".encode()) for stem in "TU"]
    for name, content in files:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)
    json_path = os.path.join(root, "escaping.json")
    page = os.path.join(root, "escaping.html")
    status, out, err = run(["--by-case", "--json", json_path, "--html", page, folder])
    result = load_result(json_path, checker, "a report with odd bytes")
    cases = parse_cases(out)
    check_json_against_cases(result, cases)
    cells = [group["cell"] for probe in result.get("probes", []) for row in probe["rows"]
             for group in row["groups"] if row["key"] == "lcs1.lcsFilename"]
    checker.check(status == 1 and '"a\\b\\x01"c""' in cells,
                  f"JSON, a file name of odd bytes: status {status}, cells {cells}, stderr {err[:200]!r}")
    with open(page, encoding="ascii") as f:
        text = f.read()
    folded = [part.split("</details>")[0] for part in text.split("<details>")[1:]]
    members = sorted(part.count('<li class="member">') for part in folded if "Tom" in part)
    checker.check("Tom & Jerry <b>" not in text and "on Tom &amp; Jerry &lt;b&gt; 10.0.19045 2;" in text
                  and members == [1, 2], f"the page by case: escaped "
                  f"{'Tom &amp; Jerry &lt;b&gt;' in text}, raw {'Tom & Jerry <b>' in text}, "
                  f"the folded lists of Tom's reports hold {members}")


def check_small(root):
    fleet = os.path.join(root, "fleet")
    machines = make_fleet(fleet, options.expected, options.fixtures)
    json_path = os.path.join(root, "fleet.json")
    status, out, err = run(["--by-case", "--json", json_path, fleet])
    checker.check(status == 1 and err.count(b"skipped") == 1,
                  f"--by-case: status {status}, stderr {err!r}")
    cases = parse_cases(out)
    status, out, _ = run(["--by-column", fleet])
    columns = parse_text(out)
    checker.check(status == 1 and len(cases) == len(columns) == 3,
                  f"{len(cases)} tables by case, {len(columns)} in columns")
    for by_case, in_columns in zip(cases, columns):
        probe = probe_of(by_case)
        checker.check(by_case["title"] == in_columns["title"].replace(
            "; * marks", ", shown by case; * marks"), f"{probe}: title {by_case['title']!r}")
        expected = by_case_from_columns(in_columns)
        checker.check(shown(by_case) == expected,
                      f"{probe}: by case {shown(by_case)}, expected {expected}")
        checker.check(by_case["summary"] == in_columns["summary"], f"{probe}: {by_case['summary']!r}")
        for key, (marked, answers) in by_case["rows"].items():
            # One line where all agree; platforms for all answers but the first.
            checker.check(all((p is None) == (n == 0) for n, (_, _, p) in enumerate(answers))
                          and (marked or len(answers) == 1),
                          f"{probe} {key}: {answers}")
    rows = cases[0]["rows"] if cases else {}
    for key, answers in (
            ("[1,1,3]", [(5, "1 123456 328", None),
                         (2, "0 87 -825307442",
                          "on 10.0.22631.2861 2; AMD64 2; x86_64-mingw-clang 1, x86_64-mingw-gcc 1")]),
            ("[2,1,0]", [(6, "0 6 -825307442", None),
                         (1, "no answer", "on 10.0.22631.2861 1; ARM64 1; x86-mingw-gcc 1")]),
            ("[0,0,0]", [(7, "0 6 -825307442", None)])):
        checker.check(rows.get(key, (None, None))[1] == answers,
                      f"varnek1 {key} by case: {rows.get(key)}, expected {answers}")

    result = load_result(json_path, checker, "the folder fixture by case")
    checker.check(result.get("format") == "varnek-compare 2" and result.get("reports") == 18,
                  f"JSON: format {result.get('format')!r}, reports {result.get('reports')}")
    checker.check(len(result.get("skipped", [])) == 1 and "README.txt" in result["skipped"][0],
                  f"JSON: skipped {result.get('skipped')}")
    checker.check([p.get("view") for p in result.get("probes", [])] == ["cases"] * 3,
                  f"JSON: views {[p.get('view') for p in result.get('probes', [])]}")
    check_json_against_columns(result, columns)
    check_json_against_cases(result, cases)
    # The about file's facts beside each member; none for a report without one.
    facts = {m["label"]: m for p in result.get("probes", []) for c in p["columns"]
             for m in c["members"]}
    for _, computer, version, architecture, build, _, _ in machines:
        label = f"{version} {architecture} {build} {computer}"
        member = facts.get(label, {})
        checker.check((member.get("computer"), member.get("windowsVersion"),
                       member.get("architecture"), member.get("build"))
                      == (computer, version, architecture, build),
                      f"JSON: the facts of {label}: {member}")
        checker.check(member.get("path", "").replace("\\", "/").startswith(fleet.replace("\\", "/")),
                      f"JSON: the path of {label}: {member.get('path')!r}")
    old = facts.get("old-run", {})
    checker.check(old.get("path") and all(old.get(key) is None for key in
                                          ("computer", "windowsVersion", "architecture", "build")),
                  f"JSON: the report without an about file: {old}")
    # --json beside the column view: the same columns and cells.
    status, _, _ = run(["--json", json_path, fleet])
    result = load_result(json_path, checker, "the folder fixture in columns")
    checker.check([p.get("view") for p in result.get("probes", [])] == ["columns"] * 3,
                  f"JSON of the column view: views {[p.get('view') for p in result.get('probes', [])]}")
    check_json_against_columns(result, columns)


def check_systems(root):
    """The platforms as the labels name them, from about files that say what
    the system is: the Windows 11 on ARM64 and the Wine 8 machines answer as
    the guarded fixture, the five others as the stand-in."""
    folder = os.path.join(root, "systems")
    differing = {"SURFACE_10.0.22631.4460_ARM64_x86_64-mingw-gcc",
                 "VM_6.1.7601_AMD64_x86_64-mingw-gcc"}
    stems = sorted(name[:-len("_about.txt")] for name in
                   os.listdir(os.path.join(options.fixtures, "systems")) if name.endswith("_about.txt"))
    standin = read(options.expected, "varnek1-standin.txt")
    guarded = read(options.fixtures, "varnek1-guarded.txt")
    for number, stem in enumerate(stems):
        place = os.path.join(folder, f"machine{number}")
        os.makedirs(place)
        with open(os.path.join(place, f"{stem}_about.txt"), "wb") as f:
            f.write(read(os.path.join(options.fixtures, "systems"), f"{stem}_about.txt"))
        with open(os.path.join(place, f"{stem}_varnek1.txt"), "wb") as f:
            f.write(guarded if stem in differing else standin)
    status, out, _ = run(["--by-case", folder])
    cases = parse_cases(out)
    rows = cases[0]["rows"] if cases else {}
    expected = [(len(stems) - 2, "1 123456 328", None),
                (2, "0 87 -825307442",
                 "on Windows 11 Pro 23H2 10.0.22631.4460 1, Wine 8.0 (as Windows 6.1.7601) 1; "
                 "AMD64 1, ARM64 (x64 emulated) 1; x86_64-mingw-gcc 2")]
    checker.check(status == 1 and differing <= set(stems) and
                  rows.get("[1,1,3]", (None, None))[1] == expected,
                  f"systems by case, [1,1,3]: {rows.get('[1,1,3]')}, expected {expected}")


def check_choice(root):
    """The columns while they fit; past 200 reports, or three blocks, by case."""
    standin = read(options.expected, "varnek2-standin.txt")
    for count, view in ((200, "columns"), (201, "cases")):
        folder = os.path.join(root, f"same-{count}")
        os.makedirs(folder)
        for n in range(count):
            with open(os.path.join(folder, f"PC{n:03d}_varnek2.txt"), "wb") as f:
                f.write(standin)
        status, out, err = run([folder])
        first = out.split(b"\n")[0].decode("ascii", "replace")
        chosen = TOO_MANY in first
        checker.check(status == 0 and err == b"" and chosen == (view == "cases")
                      and (", shown by case" in first) == (view == "cases")
                      and (len(out.splitlines()) < 40) == (view == "cases"),
                      f"{count} identical reports: status {status}, first line {first!r}")
    # Columns 20 characters wide, six to a block at COLUMNS=141, then the arguments:
    # 14 reports that differ take three blocks, 15 take four.
    for count, view, blocks in ((14, "columns", 3), (15, "cases", 4)):
        folder = os.path.join(root, f"blocks-{count}")
        os.makedirs(folder)
        for n in range(count):
            with open(os.path.join(folder, f"PC{n:02d}_varnek1.txt"), "wb") as f:
                f.write(with_answer(STANDIN1, "[1,1,2]", f"ret:1, LastError:1234567{n:02d}, "
                                                         "log.lcsSize:12345678".encode("ascii")))
        _, out, _ = run(["--by-column", folder], columns=141)
        in_columns = len(re.findall(rb"^  case ", out, re.M))
        status, out, err = run([folder], columns=141)
        first = out.split(b"\n")[0].decode("ascii", "replace")
        checker.check(status == 1 and err == b"" and in_columns == blocks
                      and (TOO_WIDE in first) == (view == "cases")
                      and (", shown by case" in first) == (view == "cases"),
                      f"{count} reports that differ at COLUMNS=141: status {status}, first line "
                      f"{first!r}; in columns {in_columns} blocks, expected {blocks}")
    wide = os.path.join(root, "wide")
    many_reports.make_fleet(wide, 450, options.expected, options.fixtures)  # 150 per probe
    for arguments, view in (([], "cases"), (["--by-column"], "columns"), (["--all"], "columns"),
                            (["--all", "--by-case"], "cases")):
        status, out, _ = run(arguments + [wide])
        titles = [line for line in out.decode("ascii").split("\n") if line.startswith("varnek1: ")]
        by_case = bool(titles) and ", shown by case" in titles[0]
        told = bool(titles) and TOO_WIDE in titles[0]
        checker.check(status == 1 and by_case == (view == "cases") and told == (arguments == []),
                      f"450 generated reports, options {arguments}: {titles}")
    for arguments, message in ((["--by-case", "--by-column"], b"give one"),
                               (["--json"], b"--json needs a file name"),
                               (["--json", "a", "--json", "b"], b"--json given twice")):
        status, out, err = run([wide] + arguments)
        checker.check(status == 2 and out == b"" and message in err,
                      f"options {arguments}: status {status}, stderr {err[:200]!r}")


def check_listed(root):
    """Past 200 reports of a probe, the text by case is the same whether or not
    an output lists the reports, and every output that lists them lists them
    all: the column view, --all, the page and the JSON."""
    fleet = os.path.join(root, "listed")
    made = many_reports.make_fleet(fleet, 630, options.expected, options.fixtures)  # 210 a probe
    named = re.compile(rb"PC\d{5}")  # each member's label ends in its computer's name
    _, text, _ = run([fleet])
    page, page_beside, json_path = (os.path.join(root, name)
                                    for name in ("alone.html", "beside.html", "listed.json"))
    status, text_beside, err = run(["--html", page_beside, "--json", json_path, fleet])
    checker.check(status == 1 and err == b"" and text == text_beside
                  and not named.search(text),
                  f"{made} reports by case, with and without --html and --json: the texts "
                  f"{'agree' if text == text_beside else 'differ'}")
    run(["--html", page, fleet])
    with open(page, "rb") as f, open(page_beside, "rb") as g:
        alone, beside = f.read(), g.read()
    in_page = alone.count(b'<li class="member">')
    checker.check(alone == beside and in_page > 0,
                  f"{made} reports: the page alone and beside the JSON "
                  f"{'agree' if alone == beside else 'differ'}, {in_page} reports listed in it")
    listed = sum(len(c["members"]) for p in load_result(json_path, checker, f"{made} reports")
                 .get("probes", []) for c in p["columns"])
    for arguments in (["--by-column"], ["--all"]):
        _, out, _ = run(arguments + [fleet])
        checker.check(len(named.findall(out)) == made and listed == made,
                      f"{made} reports, {arguments}: {len(named.findall(out))} listed in the "
                      f"text, {listed} in the JSON")


def check_fleet():
    fleet = fleet_run.read_run(options.fleet)
    made, status, out, err, json_path = (fleet["made"], fleet["status"], fleet["text"],
                                         fleet["stderr"], fleet["json"])
    lines = out.count(b"\n")
    cases = parse_cases(out)
    checker.check(status == 1 and err == b"" and lines <= FEW_HUNDRED_LINES,
                  f"{made} reports: status {status}, {lines} lines, stderr {err[:300]!r}")
    checker.check([probe_of(t) for t in cases] == ["varnek1", "varnek2", "varnek2w"] and
                  all(TOO_MANY in t["title"] for t in cases),
                  f"{made} reports: titles {[t['title'] for t in cases]}")
    result = load_result(json_path, checker, f"{made} reports")
    checker.check(result.get("reports") == made and
                  sum(len(c["members"]) for p in result["probes"] for c in p["columns"]) == made,
                  f"JSON of {made} reports: {result.get('reports')} reports")
    check_json_against_cases(result, cases)


checker_root = tempfile.mkdtemp(prefix="varnek-compare-by-case-")
try:
    check_small(checker_root)
    check_answers(checker_root)
    check_escaping(checker_root)
    check_systems(checker_root)
    check_choice(checker_root)
    check_listed(checker_root)
    check_fleet()
finally:
    shutil.rmtree(checker_root)
checker.finish()
