"""varnek-compare --since: what changed since an earlier collection, from
small generated fleets (compare/tests/many_reports.py) and their earlier
results (--json), each case with its exit status next to it: the same fleet
(0); changed answers; machines gone and new; a machine updated to a new
Windows version with the same answers, which is no change of answer; a
platform whose answers changed across fresh machines (1 each). A result of
format 1 (tests/fixtures/compare/since/lab-format1.json, written before the
format changed) is read, its platforms named as it names them; earlier
results that cannot be read, and bad use, end with 2 and one line saying why.
The text at fleet size: counts and "and N more", as long for a fleet ten
times larger; the JSON (checked against its schema) carries every change, the
page shows them.

usage: compare_since.py --expected DIR --fixtures DIR -- [emulator...] varnek-compare"""
import os
import re
import shutil
import tempfile

from compare_reports import load_result, test_arguments, read, runner
from harness import Checker
import many_reports
import since_fleets

options, command = test_arguments()
run = runner(command)
FORMAT_ONE = os.path.join(options.fixtures, "since", "lab-format1.json")
STANDIN_113 = b"ret:1, LastError:123456, log.lcsSize:328"
OTHER = b"ret:0, LastError:87, log.lcsSize:-825307442"

checker = Checker("varnek-compare --since")


def parse_since(out):
    """The text's first part, up to its first empty line: {"headline", "lists":
    {"machines gone": (count, names)...}, "notes": [other lines], "rows":
    {(probe, key): [[count, change, which]]}}, wrapped lines joined."""
    lines = out.decode("ascii").replace("\r\n", "\n").split("\n")
    part = lines[:lines.index("")] if "" in lines else lines
    since: dict = {"headline": "", "lists": {}, "notes": [], "rows": {}}
    probe = key = None
    last: tuple = ()  # what a wrapped line goes on: the headline, a list or a change's which
    for line in part:
        listed = re.match(r"((?:machines|platforms) \w+) \((\d+)\): (.*)$", line)
        titled = re.match(r"(varnek\w+) since: ", line)
        counted = re.match(r" +(\d+)  (\S.*)$", line)
        if not since["headline"]:
            since["headline"] = line
            last = ("headline",)
        elif listed:
            since["lists"][listed.group(1)] = [int(listed.group(2)), listed.group(3)]
            last = ("list", listed.group(1))
        elif titled:
            probe, last = titled.group(1), ()
        elif line.startswith("* "):
            key, last = line[2:].split("  ")[0], ()
            since["rows"][(probe, key)] = []
        elif counted and key:
            since["rows"][(probe, key)].append([int(counted.group(1)), counted.group(2), None])
            last = ("which",)
        elif line.startswith("    ") and last == ("which",) and since["rows"][(probe, key)][-1][2] is None:
            since["rows"][(probe, key)][-1][2] = line.strip()
        elif line.startswith(" ") and last == ("which",):
            since["rows"][(probe, key)][-1][2] += " " + line.strip()
        elif last == ("headline",) and line.startswith("  "):
            since["headline"] += " " + line.strip()
        elif last and last[0] == "list" and line.startswith("  "):
            since["lists"][last[1]][1] += " " + line.strip()
        elif not line.startswith(("each change: ", "  case", "  line")):
            since["notes"].append(line)
            last = ()
    since["lists"] = {name: tuple(value) for name, value in since["lists"].items()}
    return since


def baseline_of(root, folder, name):
    """The earlier result of a folder: varnek-compare --json."""
    path = os.path.join(root, name)
    status, _, err = run(["--json", path, folder])
    checker.check(status in (0, 1) and os.path.exists(path),
                  f"--json of {folder}: status {status}, stderr {err[-200:]!r}")
    return path


def complete_with(root, computers, case, line):
    """The machines among computers whose varnek1 report gives line in case."""
    chosen = []
    for computer in computers:
        with open(since_fleets.report(root, computer, "varnek1"), "rb") as f:
            if since_fleets.answer_line(f.read(), case) == line:
                chosen.append(computer)
    return chosen


# Each named case: (what, a change made to a copy of the fleet, which returns
# what must be seen: (status, the lists {name: (count, names)}, the machines'
# changes {(probe, key): [(count, change, which)]}, a check of the JSON's
# "since")). The platforms' answers that follow from a machine's are not
# compared here (check_fresh_machines does).
def same(folder):
    return 0, {}, {}, lambda since: not since["changed"] and since["machinesChanged"] == []


def changed_answers(folder):
    ours = sorted(complete_with(folder, since_fleets.machines(folder), "[1,1,3]", STANDIN_113))[:2]
    for computer in ours:
        since_fleets.set_answer(folder, computer, "[1,1,3]", OTHER)
    stems = since_fleets.machines(folder)
    names = [since_fleets.machine_name(stems[c][1]) for c in ours]

    def seen(since):
        rows = {c["computer"]: [(r["probe"], r["key"], r["before"], r["now"]) for r in c["rows"]]
                for c in since["machinesChanged"]}
        return rows == {c: [("varnek1", "[1,1,3]", "1 123456 328", "0 87 -825307442")] for c in ours}
    return 1, {}, {("varnek1", "[1,1,3]"): [(2, "machines: 1 123456 328 -> 0 87 -825307442",
                                             ", ".join(names))]}, seen


def gone_and_new(folder):
    stems = since_fleets.machines(folder)
    gone = sorted(stems)[:2]
    for computer in gone:
        since_fleets.retire(folder, computer)
    since_fleets.renamed(folder, sorted(stems)[5], "LAB00001")
    new_name = since_fleets.machine_name("LAB00001" + stems[sorted(stems)[5]][1][7:])

    def seen(since):
        return (sorted(m["computer"] for m in since["machinesGone"]) == gone
                and [m["computer"] for m in since["machinesNew"]] == ["LAB00001"]
                and since["machinesChanged"] == [])
    return 1, {"machines gone": (2, ", ".join(since_fleets.machine_name(stems[c][1]) for c in gone)),
               "machines new": (1, new_name)}, {}, seen


def updated(folder):
    stems = since_fleets.machines(folder)
    platforms = [since_fleets.platform(stem) for _, stem in stems.values()]
    # One alone on its platform: the old platform goes with it, no answer of another machine's.
    alone = sorted(c for c, (_, stem) in stems.items()
                   if platforms.count(since_fleets.platform(stem)) == 1)[0]
    old_version, architecture, build = since_fleets.platform(stems[alone][1])
    since_fleets.updated(folder, alone, "10.0.26100.9999")

    def seen(since):
        machine = since["machinesChanged"][0] if len(since["machinesChanged"]) == 1 else {}
        return (machine.get("computer") == alone and machine.get("rows") == []
                and machine["platformBefore"]["system"] == old_version
                and machine["platformNow"]["system"] == "10.0.26100.9999"
                and since["platformAnswers"] == [])
    return 1, {"machines updated": (1, f"{alone} {build}: {old_version} -> 10.0.26100.9999"),
               "platforms gone": (1, f"{old_version} {architecture} {build} 3"),
               "platforms new": (1, f"10.0.26100.9999 {architecture} {build} 3")}, {}, seen


CASES = [
    ("the same fleet", same),
    ("changed answers", changed_answers),
    ("machines gone and new", gone_and_new),
    ("a machine updated to a new Windows version with the same answers", updated),
]


def check_cases(root):
    fleet = os.path.join(root, "fleet")
    many_reports.make_fleet(fleet, 60, options.expected, options.fixtures)
    baseline = baseline_of(root, fleet, "fleet.json")
    for n, (what, change) in enumerate(CASES):
        folder = os.path.join(root, f"case{n}")
        shutil.copytree(fleet, folder)
        status, lists, rows, seen = change(folder)
        result = os.path.join(root, f"case{n}.json")
        got, out, err = run(["--since", baseline, "--json", result, folder])
        since = parse_since(out)
        shown = {key: [tuple(change) for change in changes if change[1].startswith("machines: ")]
                 for key, changes in since["rows"].items()}
        shown = {key: changes for key, changes in shown.items() if changes}
        shown_lists = {name: names for name, names in since["lists"].items()
                       if name.startswith("machines") or name in lists}
        checker.check(got == status and err == b"" and shown_lists == lists and shown == rows,
                      f"{what}: status {got}, expected {status}; lists {shown_lists}, expected "
                      f"{lists}; rows {shown}, expected {rows}; stderr {err[-200:]!r}")
        checker.check(since["headline"].startswith(f"since {baseline} (varnek-compare 2, 60 reports): ")
                      and ("no change" in since["headline"]) == (status == 0),
                      f"{what}: the first line {since['headline']!r}")
        json_since = load_result(result, checker, what).get("since", {})
        checker.check(json_since.get("changed") == (status == 1) and seen(json_since),
                      f"{what}: the JSON's since: {str(json_since)[:1500]}")


def check_fresh_machines(root):
    """Fresh machines each time, as containers are: no machine in both, and per
    platform the answers that appeared and disappeared."""
    earlier = os.path.join(root, "earlier")
    many_reports.make_fleet(earlier, 300, options.expected, options.fixtures)
    baseline = baseline_of(root, earlier, "earlier.json")
    for what, edited in (("fresh machines alike", False), ("a platform whose answers changed", True)):
        later = os.path.join(root, f"later-{edited}")
        many_reports.make_fleet(later, 300, options.expected, options.fixtures, computers="VM")
        stems = since_fleets.machines(later)
        by_platform: dict = {}
        for computer, (_, stem) in sorted(stems.items()):
            by_platform.setdefault(since_fleets.platform(stem), []).append(computer)
        # The platform with the most machines, all of which answer as the stand-in at [1,1,3].
        platform, computers = max(((p, c) for p, c in by_platform.items()
                                   if complete_with(later, c, "[1,1,3]", STANDIN_113) == c),
                                  key=lambda item: len(item[1]))
        if edited:
            for computer in computers:
                since_fleets.set_answer(later, computer, "[1,1,3]", OTHER)
        result = os.path.join(root, f"later-{edited}.json")
        status, out, err = run(["--since", baseline, "--json", result, later])
        since = parse_since(out)
        name = " ".join(platform)
        expected = [(len(computers), "reports now, none before: 0 87 -825307442", f"on {name} {len(computers)}"),
                    (len(computers), "reports before, none now: 1 123456 328", f"on {name} {len(computers)}")]
        got = [tuple(change) for change in since["rows"].get(("varnek1", "[1,1,3]"), [])]
        gone = since["lists"].get("machines gone", (0, ""))[0]
        fresh = since["lists"].get("machines new", (0, ""))[0]
        checker.check(status == 1 and gone == fresh == 100 and got == (expected if edited else [])
                      and len(computers) >= 2,
                      f"{what} ({len(computers)} machines on {name}): status {status}, gone {gone}, new "
                      f"{fresh}, [1,1,3] {got}, expected {expected if edited else []}, stderr {err[-200:]!r}")
        answers = load_result(result, checker, what).get("since", {}).get("platformAnswers")
        checker.check(answers is not None and len(answers) == (2 if edited else 0)
                      and all(a["reports"] == len(computers) and a["key"] == "[1,1,3]" for a in answers),
                      f"{what}: the JSON's platform answers {answers}")


def check_format_one(root):
    """The fixture of format 1, against the lab it was written from, as it was
    and changed: its platforms named by the Windows version `ver` gave, in both."""
    lab = os.path.join(root, "format1", "lab")
    since_fleets.make_lab(lab, options.expected, options.fixtures)
    status, out, err = run(["--since", FORMAT_ONE, "lab"], cwd=os.path.dirname(lab))
    since = parse_since(out)
    checker.check(status == 0 and "no change: the same 7 machines" in since["headline"]
                  and "(varnek-compare 1, 21 reports)" in since["headline"],
                  f"format 1, the same lab: status {status}, {since['headline']!r}, stderr {err[-300:]!r}")
    # The Wine machine's varnek2 changed: its platform is named as format 1 can name it.
    with open(os.path.join(lab, "vm", f"{since_fleets.WINE_STEM}_varnek2.txt"), "rb") as f:
        varnek2 = f.read()
    with open(os.path.join(lab, "vm", f"{since_fleets.WINE_STEM}_varnek2.txt"), "wb") as f:
        f.write(varnek2.replace(b"compare:222", b"compare:0"))
    status, out, err = run(["--since", FORMAT_ONE, "lab"], cwd=os.path.dirname(lab))
    since = parse_since(out)
    expected = [(1, "machines: 222 -> 0", "VM x86_64-mingw-gcc"),
                (1, "reports now, none before: 0", "on 6.1.7601 AMD64 x86_64-mingw-gcc 1")]
    got = [tuple(change) for change in since["rows"].get(("varnek2", "compare"), [])]
    checker.check(status == 1 and got == expected and err.count(b"\n") == 1,
                  f"format 1, the Wine machine's varnek2 changed: status {status}, {got}, expected "
                  f"{expected}, stderr {err[-300:]!r}")


# Earlier results that cannot be read: (file name, its bytes, what stderr says after the name).
BROKEN = [
    ("empty.json", b"", "empty: not JSON"),
    ("text.json", b"Reports from the lab\r\n", "not JSON: line 1, column 1: syntax error"),
    ("cut.json", None, "cut short: the JSON ends before it is complete"),
    ("newer.json", b'{"format": "varnek-compare 9", "probes": []}',
     'written in format "varnek-compare 9", which this varnek-compare cannot read (it reads formats 1 and 2)'),
    ("package.json", b'{"name": "x", "probes": ["a"], "format": "varnek-compare 2"}',
     'not a varnek-compare result: no "format": "varnek-compare N" before its "probes"'),
    ("geo.json", b'{"format": "GeoJSON", "features": []}', 'not a varnek-compare result: its "format" is "GeoJSON"'),
    ("list.json", b"[1, 2]", "not a varnek-compare result: the JSON is a list, not an object"),
    ("no-probes.json", b'{"format": "varnek-compare 2"}', 'not a varnek-compare result: no "probes"'),
    ("cells.json", None, "probes[0].columns[0].cells[3]: 99 is no answer of row [0,0,3], which has 1"),
    ("key.json", None, 'probes[1].rows[2]: the key "zzz", where varnek2 has "ret1, err1, lcs1.lcsSize"'),
    ("type.json", None, "probes[0].columns[0].members[0].computer: a number where a text or null belongs"),
    ("state.json", None, 'an answer whose "state" is "gone", not "present", "cut off" or "missing"'),
    ("deep.json", b'{"format": "varnek-compare 2", "x": ' + b"[" * 40 + b"]" * 40 + b"}",
     "nested deeper than any varnek-compare result"),
    ("missing.json", None, "cannot be opened"),  # not written
]


def check_broken(root):
    lab = os.path.join(root, "format1", "lab")
    with open(FORMAT_ONE, "rb") as f:
        good = f.read()
    made = {
        "cut.json": good[:len(good) // 2],
        "cells.json": re.sub(rb'("cells": \[0, 0, 0), 0', rb"\1, 99", good, count=1),
        "key.json": good.replace(b'"key": "ret1, err1, lcs1.lcsSize"', b'"key": "zzz"', 1),
        "type.json": good.replace(b'"computer": "XP"', b'"computer": 5', 1),
        "state.json": good.replace(b'"state": "present"', b'"state": "gone"', 1),
    }
    for name, content, message in BROKEN:
        path = os.path.join(root, name)
        content = made.get(name, content)
        if content is not None:
            with open(path, "wb") as f:
                f.write(content)
        status, out, err = run(["--since", path, lab])
        checker.check(status == 2 and out == b"" and err.startswith(f"varnek-compare: {path}: ".encode())
                      and message.encode() in err and err.count(b"\n") == 1,
                      f"--since {name}: status {status}, stdout {out[:80]!r}, stderr {err!r}, "
                      f"expected {message!r}")
    for arguments, said in (([lab, "--since"], b"--since needs a file name"),
                            (["--since", FORMAT_ONE, "--since", FORMAT_ONE, lab], b"--since given twice"),
                            (["--since", FORMAT_ONE, "--json", FORMAT_ONE, lab],
                             b"would overwrite the earlier result that --since reads"),
                            (["--since", FORMAT_ONE], b"give reports, or folders of them")):
        status, out, err = run(arguments)
        checker.check(status == 2 and out == b"" and said in err,
                      f"{arguments}: status {status}, stderr {err[:200]!r}")
    with open(FORMAT_ONE, "rb") as f:
        checker.check(f.read() == good, "the earlier result was written over")


def check_fleet_size(root):
    """Fleets of 300 and 3,000 reports, each against its earlier self with a
    tenth of its machines changed, gone or new: the text's changes no longer
    than the text by case at either size, each list with its first few names
    and "and N more"; the JSON lists every change, the page every machine."""
    lengths = {}
    by_case_lines = {}
    for size in (300, 3000):
        earlier = os.path.join(root, f"size-{size}")
        many_reports.make_fleet(earlier, size, options.expected, options.fixtures)
        baseline = baseline_of(root, earlier, f"size-{size}.json")
        later = earlier + "-later"
        shutil.copytree(earlier, later)
        computers = sorted(since_fleets.machines(later))
        tenth = len(computers) // 10
        changed = complete_with(later, computers[:tenth], "[1,2,2]", b"Got SEH")
        for computer in changed:
            since_fleets.set_answer(later, computer, "[1,2,2]", OTHER)
        for computer in computers[tenth:2 * tenth]:
            since_fleets.retire(later, computer)
        for computer in computers[2 * tenth:3 * tenth]:
            since_fleets.renamed(later, computer, "NEW" + computer[2:])
        result = os.path.join(root, f"size-{size}-since.json")
        page = os.path.join(root, f"size-{size}-since.html")
        status, out, err = run(["--since", baseline, "--json", result, "--html", page, later])
        since = parse_since(out)
        lengths[size] = out.replace(b"\r\n", b"\n").split(b"\n\n")[0].count(b"\n") + 1
        _, by_case, _ = run([later])
        by_case_lines[size] = by_case.count(b"\n")
        lists = since["lists"]
        checker.check(status == 1 and lists["machines gone"][0] == lists["machines new"][0] == tenth
                      and lists["machines gone"][1].endswith(f" and {tenth - 3} more"),
                      f"{size} reports: status {status}, lists {lists}, stderr {err[-200:]!r}")
        transition = since["rows"].get(("varnek1", "[1,2,2]"), [[0, "", ""]])[0]
        checker.check(transition[0] == len(changed) and transition[2].endswith(f" and {len(changed) - 3} more"),
                      f"{size} reports, [1,2,2]: {transition}, expected {len(changed)} machines")
        json_since = load_result(result, checker, f"{size} reports since").get("since", {})
        checker.check(len(json_since.get("machinesGone", [])) == len(json_since.get("machinesNew", [])) == tenth
                      and len(json_since.get("machinesChanged", [])) == len(changed),
                      f"{size} reports: the JSON lists {len(json_since.get('machinesGone', []))} gone, "
                      f"{len(json_since.get('machinesNew', []))} new, "
                      f"{len(json_since.get('machinesChanged', []))} changed")
        with open(page, encoding="ascii") as f:
            html = f.read()
        section = html[html.find('<section class="since"'):html.find("</section>")]
        every = all(f"<li class=\"member\">{computer} " in section for computer in changed)
        checker.check(every and "<details>" in section, f"{size} reports: the page lists every changed machine: {every}")
    # Bounded by the rows' distinct answers, not the machines: no longer than the
    # text by case of the same reports.
    checker.check(all(lengths[size] <= by_case_lines[size] for size in lengths),
                  f"the text's changes: {lengths} lines at 300 and 3,000 reports; the text by "
                  f"case {by_case_lines}")


root = tempfile.mkdtemp(prefix="varnek-compare-since-")
try:
    check_cases(root)
    check_fresh_machines(root)
    check_format_one(root)
    check_broken(root)
    check_fleet_size(root)
finally:
    shutil.rmtree(root)
checker.finish()
