"""What the compare tests share: the reports they start from and their
variants, the varnek1 case keys, running varnek-compare, a reader of its
text output and one of its JSON, which checks every result against the
published schema."""
import argparse
import json
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))

CASE_KEYS = [f"[{i},{j},{k}]" for i in range(3) for j in range(3) for k in range(5)]

# The rows in which tests/fixtures/compare/varnek1-guarded.txt differs from the
# stand-in's varnek1 report: two size errors and three errors in place of SEH.
GUARDED_ROWS = {"[1,1,3]", "[1,1,4]", "[1,2,2]", "[1,2,3]", "[1,2,4]"}


def test_arguments(add_options=None):
    """The compare tests' command line, --expected DIR --fixtures DIR [more
    options] -- [emulator...] varnek-compare: returns (options, command).
    add_options, where given, adds a test's own options to the parser."""
    from harness import split_command  # pylint: disable=import-outside-toplevel
    arguments, command = split_command(sys.argv[1:])
    parser = argparse.ArgumentParser()
    parser.add_argument("--expected", required=True)
    parser.add_argument("--fixtures", required=True)
    if add_options:
        add_options(parser)
    return parser.parse_args(arguments), command


def environment_without_columns():
    """This process's environment less COLUMNS, so that widths are checked at
    their default whatever the caller's shell says."""
    return {name: value for name, value in os.environ.items() if name != "COLUMNS"}


# The JSON's published schema; every result a test reads is checked against it.
SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs",
                      "varnek-compare.schema.json")


def inlined(schema):
    """The schema with each "$ref" replaced by what it names (none refers to
    itself): the same checks, but jsonschema resolves a reference afresh at
    every use, which makes a fleet's result take minutes instead of seconds."""
    definitions = schema.get("$defs", {})

    def inline(node):
        if isinstance(node, dict):
            if set(node) == {"$ref"}:
                return inline(definitions[node["$ref"].rsplit("/", 1)[1]])
            return {name: inline(value) for name, value in node.items() if name != "$defs"}
        if isinstance(node, list):
            return [inline(value) for value in node]
        return node
    return inline(schema)


def schema_validator(inline=True):
    """A validator of varnek-compare's JSON by the schema (with its references
    inlined, unless inline is False), or None where Python has no jsonschema
    (Debian's python3-jsonschema); compare.schema is then skipped, and says so."""
    try:
        import jsonschema  # pylint: disable=import-outside-toplevel
    except ImportError:
        return None
    with open(SCHEMA, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    return jsonschema.Draft202012Validator(inlined(schema) if inline else schema)


_VALIDATOR: list = []  # made once, on first use


def schema_errors(result, validator=None):
    """Where a loaded result breaks the schema: a few "at PATH: MESSAGE" lines;
    none where it keeps to it, or where no validator is installed."""
    if validator is None:
        if not _VALIDATOR:
            _VALIDATOR.append(schema_validator())
        validator = _VALIDATOR[0]
    if validator is None:
        return []
    errors = sorted(validator.iter_errors(result), key=lambda error: list(error.absolute_path))
    return [f"at {'/'.join(str(part) for part in error.absolute_path) or '(top)'}: "
            f"{error.message[:300]}" for error in errors[:3]]


def load_result(source, checker, what):
    """varnek-compare's JSON from a file path or bytes, checked against the
    schema (each break a failure of checker's, named by what); {} where it is
    not JSON."""
    try:
        if isinstance(source, bytes):
            result = json.loads(source.decode("ascii"))
        else:
            with open(source, encoding="ascii") as f:
                result = json.load(f)
    except (OSError, ValueError) as error:
        checker.check(False, f"{what}: the JSON does not load: {error}")
        return {}
    for broken in schema_errors(result):
        checker.check(False, f"{what}: the JSON breaks the schema {broken}")
    return result


def runner(command):
    """A function that runs varnek-compare (command: [emulator...] program)
    with the given arguments, its output to a file, and returns (exit status,
    stdout, stderr): run(arguments, columns=None, cwd=None). COLUMNS is unset
    unless columns gives it, so that widths are the test's own."""
    from harness import run_to_file  # pylint: disable=import-outside-toplevel
    environment = environment_without_columns()

    def run(arguments, columns=None, cwd=None):
        env = dict(environment, **({"COLUMNS": str(columns)} if columns is not None else {}))
        return run_to_file(command + arguments, env=env, cwd=cwd)
    return run


def fresh(root, name):
    """A new, empty folder named name under root."""
    folder = os.path.join(root, name)
    os.makedirs(folder)
    return folder


def with_line(report, number, line):
    """A report with its line number (1-based) replaced."""
    lines = report.split(b"\r\n")
    lines[number - 1] = line
    return b"\r\n".join(lines)


def with_answer(report, key, line):
    """A varnek1 report with the answer line of case key (e.g. "[1,2,2]") replaced."""
    lines = report.split(b"\r\n")
    at = next(n for n, text in enumerate(lines) if text.startswith(b"#" + key.encode() + b":"))
    lines[at + 1] = line
    return b"\r\n".join(lines)


def keys(first, last):
    """varnek1 case keys from first to last, in the probe's order."""
    return set(CASE_KEYS[CASE_KEYS.index(first):CASE_KEYS.index(last) + 1])


def read(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def parse_text(out):
    """varnek-compare's text output as a list of tables, one per probe, each a dict:
    title, members ({column head: [member lines]}), cut (the heads of the columns
    of a report cut short), unwritten (those of them whose file holds nothing), heads (the column heads in order), rows ({key: (marked, {head: cell})}, the blocks joined), blocks (how
    many), summary and notes (the lines after the summary)."""
    lines = out.decode("ascii").replace("\r\n", "\n").split("\n")  # CR LF from Windows builds
    tables = []
    at = 0
    while at < len(lines):
        if not lines[at]:
            at += 1
            continue
        table = {"title": lines[at], "members": {}, "cut": set(), "unwritten": set(), "heads": [], "rows": {},
                 "blocks": 0, "summary": None}
        tables.append(table)
        at += 1
        if lines[at].startswith("each cell: "):
            table["cells"] = lines[at]
            at += 1
        head = None
        while at < len(lines) and not re.match(r"  (case|line) ", lines[at]):
            legend = re.match(r"  ([A-Z]+)  (.*)$", lines[at])
            more = re.match(r" {3,}(\S.*)$", lines[at])
            if legend:
                head = legend.group(1)
                member = legend.group(2)
                if member.endswith(" (cut short)"):
                    table["cut"].add(head)
                    member = member[:-len(" (cut short)")]
                elif member.endswith(" (not written)"):
                    table["cut"].add(head)
                    table["unwritten"].add(head)
                    member = member[:-len(" (not written)")]
                table["members"][head] = [member]
            elif more and head:
                table["members"][head].append(more.group(1))
            else:
                raise ValueError(f"not a legend line: {lines[at]!r}")
            at += 1
        while at < len(lines) and table["summary"] is None:
            line = lines[at]
            at += 1
            if re.match(r"\d+ (case|line)s? agrees?, ", line):
                table["summary"] = line
            elif re.match(r"  (case|line) ", line):
                heads = re.split(r" {2,}", line.strip())[1:]
                table["heads"] += [h for h in heads if h != "arguments"]
                table["blocks"] += 1
            elif line.startswith(("* ", "  ")):
                parts = re.split(r" {2,}", line[2:].rstrip())
                marked, cells = table["rows"].get(parts[0], (line.startswith("* "), {}))
                cells.update(zip(heads, parts[1:]))
                table["rows"][parts[0]] = (marked, cells)
        table["notes"] = []  # lines after the summary, before the next table
        while at < len(lines) and lines[at]:
            table["notes"].append(lines[at])
            at += 1
    return tables


def about_file(computer, version, architecture, build, statuses=(0, 0, 0)):
    """An about file as collect.cmd writes it."""
    lines = [f"computer: {computer}", f"windows: Microsoft Windows [Version {version}]",
             f"windows version: {version}", f"architecture: {architecture}",
             f"probes: varnek 1.0.0, {build}",
             "exit status: varnek1 {}, varnek2 {}, varnek2w {}".format(*statuses),
             "collected: Tue 12/12/2023 12:37:00.00"]
    return "".join(line + "\r\n" for line in lines).encode("ascii")


# The machines of the folder fixture, in the order their columns take:
# (folder, computer, Windows version, architecture, build, varnek1's exit
# status, {probe: report}). The Windows versions sort as numbers, not as text.
def fleet_machines(expected, fixtures):
    standin1 = read(expected, "varnek1-standin.txt")
    standin2 = read(expected, "varnek2-standin.txt")
    standin2w = read(expected, "varnek2w-standin.txt")
    guarded1 = read(fixtures, "varnek1-guarded.txt")
    untouched2 = read(fixtures, "varnek2-untouched.txt")
    return [
        ("xp", "XP", "5.1.2600", "x86", "x86-mingw-gcc", 0,
         {"varnek1": standin1, "varnek2": standin2, "varnek2w": standin2w}),
        ("w7", "W7", "6.1.7601", "AMD64", "x86_64-mingw-gcc", 0,
         {"varnek1": standin1, "varnek2": standin2, "varnek2w": standin2w}),
        # LF line ends: still the same report as the two above.
        ("lab7", "LAB7", "10.0.19045.3803", "AMD64", "x86_64-mingw-gcc", 0,
         {"varnek1": standin1.replace(b"\r\n", b"\n"), "varnek2": untouched2,
          "varnek2w": standin2w}),
        ("lab9/clang", "LAB9", "10.0.22631.2861", "AMD64", "x86_64-mingw-clang", 0,
         {"varnek1": guarded1, "varnek2": standin2, "varnek2w": standin2w}),
        ("lab9/gcc", "LAB9", "10.0.22631.2861", "AMD64", "x86_64-mingw-gcc", 0,
         {"varnek1": guarded1, "varnek2": standin2, "varnek2w": standin2w}),
        # varnek1 died inside case [2,1,0]: its last buffers were never written.
        ("surface", "SURFACE", "10.0.22631.2861", "ARM64", "x86-mingw-gcc", 3221225477,
         {"varnek1": standin1[:4096], "varnek2": standin2}),
    ]


def make_fleet(root, expected, fixtures):
    """Writes the folder fixture under root: a folder per machine with its
    reports and about file, named as collect.cmd names them, a varnek1 report
    without an about file (loose/old-run.txt), a stray README.txt and a hidden
    file. Returns the machines (see fleet_machines)."""
    machines = fleet_machines(expected, fixtures)
    for folder, computer, version, architecture, build, status, reports in machines:
        os.makedirs(os.path.join(root, folder))
        stem = os.path.join(root, folder, f"{computer}_{version}_{architecture}_{build}")
        for probe, report in reports.items():
            with open(f"{stem}_{probe}.txt", "wb") as f:
                f.write(report)
        with open(f"{stem}_about.txt", "wb") as f:
            f.write(about_file(computer, version, architecture, build, (status, 0, 0)))
    os.makedirs(os.path.join(root, "loose"))
    with open(os.path.join(root, "loose", "old-run.txt"), "wb") as f:
        f.write(read(expected, "varnek1-standin.txt"))
    with open(os.path.join(root, "README.txt"), "wb") as f:
        f.write(b"Reports from the lab, collected in December.\r\n")
    with open(os.path.join(root, ".notes.txt"), "wb") as f:
        f.write(b"hidden: never read\r\n")
    return machines


def label(machine):
    _, computer, version, architecture, build, _, _ = machine
    return f"{version} {architecture} {build} {computer}"


# The folder fixture's columns, each the indexes of its machines in
# fleet_machines ("old-run" is the report without an about file).
FLEET_COLUMNS: dict[str, list[list]] = {
    "varnek1": [[0, 1, 2, "old-run"], [3, 4], [5]],
    "varnek2": [[0, 1, 3, 4, 5], [2]],
    "varnek2w": [[0, 1, 2, 3, 4]],
}
FLEET_CUT_SHORT = {"varnek1": {2}}  # column indexes


def fleet_columns(machines, probe):
    """The expected member labels of each column of a probe."""
    columns = []
    for column in FLEET_COLUMNS[probe]:
        members = []
        for member in column:
            if member == "old-run":
                members.append("old-run")
            else:
                text = label(machines[member])
                status = machines[member][5]
                members.append(text + (f" (exit status {status})" if probe == "varnek1" and status
                                       else ""))
        columns.append(members)
    return columns


def parse_cases(out):
    """varnek-compare's text by case as a list of tables, one per probe, each a
    dict: title, rows ({key: (marked, [(reports, answer, platforms or None)])},
    the most common answer first) and summary."""
    lines = out.decode("ascii").replace("\r\n", "\n").split("\n")
    tables = []
    table = None
    answers = None
    for line in lines:
        if not line:
            continue
        if table is None or table["summary"] is not None:
            table = {"title": line, "rows": {}, "summary": None}
            tables.append(table)
        elif line.startswith("each answer: ") or re.match(r"  (case|line) ", line):
            continue
        elif re.match(r"\d+ (case|line)s? agrees?, ", line):
            table["summary"] = line
        elif re.match(r" {4,}on ", line) or (answers and answers[-1][2] is not None
                                              and re.match(r" {6,}\S", line)
                                              and not re.match(r" +\d+  ", line)):
            reports, answer, platforms = answers[-1]
            text = line.strip()
            answers[-1] = (reports, answer, text if platforms is None else platforms + " " + text)
        elif re.match(r" {3,}\d+  ", line):
            reports, answer = line.strip().split("  ", 1)
            answers.append((int(reports), answer, None))
        elif line.startswith("* "):
            answers = []
            table["rows"][line[2:].split("  ")[0]] = (True, answers)
        elif line.startswith("  "):
            parts = re.split(r" {2,}", line[2:].rstrip())
            answers = None
            table["rows"][parts[0]] = (False, [(int(parts[1]), parts[2], None)])
        else:
            raise ValueError(f"not a line of the view by case: {line!r}")
    return tables


def as_printed(path):
    """A path as varnek-compare prints it: with / between folders on every
    system, Windows too, where the test's own paths hold \\."""
    return path.replace(os.sep, "/")
