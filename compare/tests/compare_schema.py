"""varnek-compare's JSON against its published schema
(docs/varnek-compare.schema.json, checked with python3-jsonschema): the
schema is a valid JSON Schema that names every key it allows and no more (a
result with one key renamed, or a value of another type, breaks it); the
results of the lab in every view keep to it; the docs name every key the
schema names and no other; each member carries its about file's facts, the
exit status a number; `--json -` and `--html -` write to standard output in
place of the text, and output that cannot be written ends the run with
status 2.

usage: compare_schema.py --expected DIR --fixtures DIR -- [emulator...] varnek-compare"""
import copy
import json
import os
import re
import shutil
import tempfile

from compare_reports import (SCHEMA, environment_without_columns, load_result, schema_errors,
                             schema_validator, test_arguments, read, runner)
from harness import Checker, run_to_full_disk, skip
import since_fleets

options, command = test_arguments()
ENVIRONMENT = environment_without_columns()
run = runner(command)
DOCS = os.path.join(os.path.dirname(SCHEMA), "compare.md")

if schema_validator() is None:
    skip("Python has no jsonschema (Debian's python3-jsonschema), which checks the JSON")

checker = Checker("varnek-compare's JSON and its schema")


def schema_keys(node, found):
    """Every property name the schema gives, at any depth."""
    if isinstance(node, dict):
        for name, value in node.items():
            if name == "properties":
                found.update(value)
            schema_keys(value, found)
    elif isinstance(node, list):
        for value in node:
            schema_keys(value, found)
    return found


def check_docs():
    """docs/compare.md's section on the JSON names, in backticks, every key
    the schema names, and no key the schema does not."""
    with open(SCHEMA, encoding="utf-8") as f:
        keys = schema_keys(json.load(f), set())
    with open(DOCS, encoding="utf-8") as f:
        docs = f.read()
    section = docs[docs.index("## The JSON result"):]
    section = section[:section.index("\n## ")]
    named = set(re.findall(r"`([A-Za-z][A-Za-z0-9]*)`", section)) - {"null", "true", "false"}
    checker.check(keys == named, f"keys the schema names but the docs do not: "
                                 f"{sorted(keys - named)}; named in the docs, not in the schema: "
                                 f"{sorted(named - keys)}")


def renamed(result, path, new_name):
    """A copy of result with the key at path (a list of keys and indexes) renamed."""
    changed = copy.deepcopy(result)
    node = changed
    for step in path[:-1]:
        node = node[step]
    node[new_name] = node.pop(path[-1])
    return changed


def retyped(result, path, value):
    changed = copy.deepcopy(result)
    node = changed
    for step in path[:-1]:
        node = node[step]
    node[path[-1]] = value
    return changed


MEMBER: list = ["probes", 0, "columns", 0, "members", 0]
GROUP: list = ["probes", 0, "rows", 0, "groups", 0]

# One change at each level of the result, each of which the schema must refuse.
BROKEN = [
    ("the format's key renamed", lambda r: renamed(r, ["format"], "formats")),
    ("a probe's key renamed", lambda r: renamed(r, ["probes", 0, "rowsDiffering"], "rowsDiffer")),
    ("a column's key renamed", lambda r: renamed(r, ["probes", 0, "columns", 0, "cutShort"], "cut")),
    ("a member's key renamed", lambda r: renamed(r, MEMBER + ["computer"], "computerName")),
    ("a group's systems renamed", lambda r: renamed(r, GROUP + ["systems"], "system")),
    ("a tally's name renamed", lambda r: renamed(r, GROUP + ["systems", 0, "name"], "names")),
    ("an answer's key renamed", lambda r: renamed(r, ["probes", 0, "rows", 0, "answers", 0, "cell"],
                                                  "cells")),
    ("an exit status as text", lambda r: retyped(r, MEMBER + ["exitStatus"], "0")),
    ("an older format", lambda r: retyped(r, ["format"], "varnek-compare 1")),
    ("a byte that is not printable ASCII", lambda r: retyped(r, MEMBER + ["label"], "caf\u00e9")),
    ("varnek1's arguments dropped", lambda r: retyped(r, ["probes", 0, "rows", 0],
                                                      {k: v for k, v in r["probes"][0]["rows"][0].items()
                                                       if k != "arguments"})),
]


def check_strict(result):
    """The lab's result keeps to the schema and each broken copy of it breaks
    it, by the schema as written and with its references inlined alike."""
    as_written = schema_validator(inline=False)
    for validator, how in ((as_written, "as written"), (None, "inlined")):
        errors = schema_errors(result, validator)
        checker.check(not errors, f"the lab's result breaks the schema {how}: {errors}")
        for what, change in BROKEN:
            checker.check(schema_errors(change(result), validator) != [],
                          f"the schema {how} takes a result with {what}")


def check_views(root, lab):
    """The lab in every view, and the file and standard output alike."""
    results = {}
    views: list = [("columns", []), ("cases", ["--by-case"]), ("all", ["--all"]),
                   ("all by case", ["--all", "--by-case"])]
    for name, arguments in views:
        path = os.path.join(root, f"{name}.json")
        status, out, err = run(arguments + ["--json", path, lab], cwd=root)
        checker.check(status == 1 and out.startswith(b"varnek1: "),
                      f"--json in {name}: status {status}, stdout {out[:80]!r}, stderr {err[:300]!r}")
        results[name] = load_result(path, checker, f"the lab in {name}")
        status, out, err = run(arguments + ["--json", "-", lab], cwd=root)
        with open(path, "rb") as f:
            written = f.read()
        same = out.replace(b"\r\n", b"\n") == written  # Windows' standard output is in text mode
        checker.check(status == 1 and same and b"skipped" in err,
                      f"--json - in {name}: status {status}, stdout {len(out)} bytes, the file "
                      f"{len(written)}, {'the same' if same else 'not the same'}")
    for result in results.values():
        for probe in result.get("probes", []):
            for row in probe["rows"]:
                checker.check(all(group["systems"] == group["windowsVersions"] for group in row["groups"]),
                              f"{probe['probe']} {row['key']}: windowsVersions is not systems")
    status, out, err = run(["--html", "-", lab], cwd=root)
    checker.check(status == 1 and out.startswith(b"<!DOCTYPE html>") and out.rstrip().endswith(b"</html>"),
                  f"--html -: status {status}, stdout {out[:60]!r}...{out[-30:]!r}, stderr {err[:200]!r}")
    status, out, err = run(["--html", "-", "--json", "-", lab], cwd=root)
    checker.check(status == 2 and out == b"" and b"only one of them can go to standard output" in err,
                  f"--html - --json -: status {status}, stdout {out[:60]!r}, stderr {err[:200]!r}")
    if os.path.exists("/dev/full"):
        # Output that could not be written is no success, whatever goes to standard output.
        for arguments, what in (([], b"the text tables"), (["--json", "-"], b"the JSON"),
                                (["--html", "-"], b"the HTML page")):
            status, _, err = run_to_full_disk(command + arguments + [lab], env=ENVIRONMENT, cwd=root)
            checker.check(status == 2 and b"varnek-compare: standard output: cannot write " + what
                          in err,
                          f"{arguments} to a full disk: status {status}, stderr {err[-200:]!r}")
    status, out, err = run(["--json", "./-", lab], cwd=root)
    checker.check(status == 1 and out.startswith(b"varnek1: ") and os.path.isfile(os.path.join(root, "-")),
                  f"--json ./-: status {status}, a file named - written: "
                  f"{os.path.isfile(os.path.join(root, '-'))}")
    return results["columns"]


# Each member's facts, as its about file gives them: (computer, {key: value}).
FACTS: list = [
    ("VM", {"system": "Wine", "systemName": "Microsoft Windows 7", "systemVersion": "6.1.7601",
            "edition": None, "displayVersion": None, "wineVersion": "8.0", "ansiCodePage": "1252",
            "oemCodePage": "437", "nativeArchitecture": "AMD64", "processArchitecture": "AMD64",
            "collected": "Sat 12/12/2026 17:43:40.88", "windowsVersion": "6.1.7601",
            "architecture": "AMD64", "build": "x86_64-mingw-gcc", "exitStatus": 0}),
    ("LAB10", {"system": "Windows", "systemName": "Windows 10 Pro", "systemVersion": "10.0.19045.3803",
               "edition": "Professional", "displayVersion": "22H2", "wineVersion": None,
               "nativeArchitecture": "AMD64", "collected": "Sat 12/12/2026 17:41:03.52"}),
    # An about file from before varnek-facts: none of its facts.
    ("XP", {"system": None, "systemName": None, "systemVersion": None, "edition": None,
            "ansiCodePage": None, "nativeArchitecture": None, "processArchitecture": None,
            "collected": "Tue 12/12/2023 12:37:00.00", "windowsVersion": "5.1.2600"}),
    # varnek1's run died: its exit status, a number.
    ("SURFACE", {"exitStatus": 3221225477, "windowsVersion": "10.0.22631.2861", "architecture": "ARM64"}),
]

# The exit status an about file gives varnek1, and what the JSON carries.
EXIT_STATUSES = [("0", 0), ("3221225477", 3221225477), ("-1073741819", -1073741819), ("1", 1),
                 ("crashed", None), ("", None), ("99999999999999999999", None)]


def check_facts(root, lab):
    """The members' facts, from the lab with LAB10 added; the exit statuses as numbers."""
    stem = "LAB10_10.0.19045.3803_AMD64_x86_64-mingw-gcc"
    os.makedirs(os.path.join(lab, "lab10"))
    shutil.copy(os.path.join(options.fixtures, "systems", f"{stem}_about.txt"), os.path.join(lab, "lab10"))
    with open(os.path.join(lab, "lab10", f"{stem}_varnek1.txt"), "wb") as f:
        f.write(read(options.expected, "varnek1-standin.txt"))
    path = os.path.join(root, "facts.json")
    run(["--json", path, lab], cwd=root)
    result = load_result(path, checker, "the lab with LAB10")
    members = {member["computer"]: member for probe in result.get("probes", [])[:1]
               for column in probe["columns"] for member in column["members"]}
    for computer, facts in FACTS:
        got = {key: members.get(computer, {}).get(key, "(none)") for key in facts}
        checker.check(got == facts, f"the facts of {computer}: {got}, expected {facts}")

    folder = os.path.join(root, "statuses")
    standin = read(options.expected, "varnek1-standin.txt")
    for n, (status, _) in enumerate(EXIT_STATUSES):
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"PC{n}_varnek1.txt"), "wb") as f:
            f.write(standin)
        with open(os.path.join(folder, f"PC{n}_about.txt"), "wb") as f:
            f.write(f"computer: PC{n}\r\nexit status: varnek1 {status}, varnek2 0\r\n".encode("ascii"))
    status, out, err = run(["--all", "--json", "-", folder])
    result = load_result(out, checker, "exit statuses")
    got = {member["computer"]: member["exitStatus"] for probe in result.get("probes", [])
           for column in probe["columns"] for member in column["members"]}
    expected = {f"PC{n}": number for n, (_, number) in enumerate(EXIT_STATUSES)}
    checker.check(status == 0 and got == expected,
                  f"exit statuses: status {status}, {got}, expected {expected}, stderr {err[:200]!r}")


root = tempfile.mkdtemp(prefix="varnek-compare-schema-")
try:
    lab = os.path.join(root, "lab")
    since_fleets.make_lab(lab, options.expected, options.fixtures)
    check_docs()
    check_strict(check_views(root, "lab"))
    check_facts(root, lab)
finally:
    shutil.rmtree(root)
checker.finish()
