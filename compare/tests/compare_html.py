"""varnek-compare's HTML page as headless Chromium loads it. Three reports
named one by one (--all): one row per case, one column per report, the
differing rows (and only those) highlighted, and each cell's whole report
line in its title. The folder fixture (compare_reports.make_fleet): the
summary with each probe's columns and their members, one table per probe,
the files skipped; and, in a window 500 pixels wide, a table that scrolls
sideways within the page while its row labels stay in view. The generated
fleet of 30,000 reports (fleet_run.py, --fleet: made and compared once for
this test and compare.by-case): the page by case, a few megabytes
at most, whose every answer that is not a row's most common lists its
reports folded in <details>, and which Chromium opens in a few seconds: at
most PAGE_TIME_RATIO times as long as the small page, measured in the same
run. Skipped (harness.skip) when Chromium is not installed.

usage: compare_html.py --expected DIR --fixtures DIR --fleet DIR -- [emulator...] varnek-compare"""
import html.parser
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time

from compare_reports import (test_arguments, FLEET_CUT_SHORT, GUARDED_ROWS, CASE_KEYS,
                             fleet_columns, keys, make_fleet, read)
from harness import Checker, run_to_file, skip
import fleet_run

NARROW = 500  # pixels: narrower windows are not made headless
PAGE_SIZE_LIMIT = 4 * 1024 * 1024
PAGE_TIME_RATIO = 6  # Chromium starting is most of the small page's time

options, command = test_arguments(lambda parser: parser.add_argument("--fleet", required=True))

chromium = shutil.which("chromium") or shutil.which("chromium-browser")
if chromium is None:
    skip("chromium is not installed")


class Page(html.parser.HTMLParser):
    """The parts of the dumped DOM the checks look at."""

    def __init__(self):
        super().__init__()
        self.groups = {}       # probe: [(letter, [member texts], cut short)], from the summary
        self.skipped = []      # the files the summary names as skipped
        self.tables = {}       # probe: {"heads": [...], "rows": [...]}
        self.styles = ""
        self.tags = set()
        self.layout = None     # what the narrow-window script measured
        self.by_case = []      # the probes shown by case
        self.folded = 0        # <details> elements
        self.folded_members = 0
        self._folded = False
        self._probe = None     # the summary's probe, or the table's section
        self._table = None
        self._in_body = False
        self._text = None      # collects the text of the element being read
        self._into = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        classes = (attrs.get("class") or "").split()
        self.tags.add(tag)
        if tag == "body" and "data-layout" in attrs:
            self.layout = json.loads(attrs["data-layout"])
        elif tag == "details":
            self.folded += 1
            self._folded = True
        elif tag == "li" and self._folded:
            self.folded_members += 1
        elif tag == "h3":
            self._start(lambda text: setattr(self, "_probe", text.split(":")[0]))
        elif tag == "th" and "group" in classes:
            self._start(lambda text: self.groups.setdefault(self._probe, []).append([text, [], False]))
        elif tag == "li" and "member" in classes:
            self._start(lambda text: self.groups[self._probe][-1][1].append(text))
        elif tag == "span" and "cut" in classes and self._table is None:
            self.groups[self._probe][-1][2] = True
        elif tag == "ul" and "skipped" in classes:
            self._probe = "skipped"
        elif tag == "li" and self._probe == "skipped":
            self._start(lambda text: self.skipped.append(text))
        elif tag == "section" and "probe" in classes:
            if "cases" in classes:
                self.by_case.append(attrs.get("id"))
            self._table = self.tables.setdefault(attrs.get("id"), {"heads": [], "rows": []})
        elif tag == "th" and "column" in classes:
            self._start(lambda text: self._table["heads"].append((text, attrs.get("title"))))
        elif tag == "tr" and self._in_body:
            self._table["rows"].append({"key": None, "differ": "differ" in classes, "cells": []})
        elif tag == "th" and "key" in classes and self._in_body:
            self._start(lambda text: self._table["rows"][-1].update(key=text))
        elif tag == "td" and "answer" in classes:
            title = attrs.get("title")
            self._start(lambda text: self._table["rows"][-1]["cells"].append((text, title, classes)))
        elif tag == "style":
            self._start(lambda text: setattr(self, "styles", self.styles + text))
        elif tag == "tbody" and self._table is not None:
            self._in_body = True

    def _start(self, into):
        self._text, self._into = [], into

    def handle_data(self, data):
        if self._text is not None:
            self._text.append(data)

    def handle_endtag(self, tag):
        if self._text is not None and tag in ("th", "td", "style", "li", "h3"):
            self._into("".join(self._text))
            self._text = None
        elif tag == "tbody":
            self._in_body = False
        elif tag == "details":
            self._folded = False
        elif tag == "section":
            self._table = None


# Appended to a copy of the page in the narrow-window check: measures, after
# scrolling the first table to its far right, where the row labels and the
# last column stand.
MEASURE = """<script>
const scroller = document.querySelector("div.scroll");
const page = document.documentElement;
const box = scroller.getBoundingClientRect();
const scrolls = scroller.scrollWidth > scroller.clientWidth + 50;
scroller.scrollLeft = scroller.scrollWidth;
const key = scroller.querySelector("tbody th.key").getBoundingClientRect();
const row = scroller.querySelector("tbody tr").children;
const last = row[row.length - 1].getBoundingClientRect();
document.body.dataset.layout = JSON.stringify({
  window: window.innerWidth, page: page.scrollWidth, scrolls: scrolls,
  scrolled: scroller.scrollLeft, box: [box.left, box.right], key: [key.left, key.right],
  last: [last.left, last.right]});
</script>
"""


def dump_dom(page_path, folder, width=None, timings=None):
    start = time.perf_counter()
    done = subprocess.run(
        [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
         "--no-first-run", "--disable-background-networking", "--disable-component-update",
         "--disable-sync", f"--user-data-dir={os.path.join(folder, 'chromium')}", "--hide-scrollbars"]
        + ([f"--window-size={width},900"] if width else [])
        + ["--dump-dom", pathlib.Path(page_path).as_uri()],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
        timeout=180, check=False)
    if timings is not None:
        timings.append(time.perf_counter() - start)
    checker.check(done.returncode == 0, f"chromium: exit status {done.returncode}, "
                                        f"stderr {done.stderr[-500:]!r}")
    page = Page()
    page.feed(done.stdout.decode("utf-8"))
    return page


def check_named(root):
    standin = read(options.expected, "varnek1-standin.txt")
    reports = {"cut": standin[:4096],  # the run stopped inside the header of [2,1,0]
               "standin": standin,
               "guarded": read(options.fixtures, "varnek1-guarded.txt")}
    paths = []
    for name, content in reports.items():
        paths.append(os.path.join(root, name + ".txt"))
        with open(paths[-1], "wb") as f:
            f.write(content)
    page_path = os.path.join(root, "page.html")
    status, _, err = run_to_file(command + ["--all", "--html", page_path] + paths)
    checker.check(status == 1 and err == b"", f"varnek-compare: status {status}, stderr {err!r}")
    page = dump_dom(page_path, root)
    table = page.tables.get("varnek1", {"heads": [], "rows": []})
    heads = [text for text, _ in table["heads"]]
    expected_heads = ["Acutcut short", "Bstandin", "Cguarded"]
    checker.check(heads == expected_heads, f"column heads {heads}, expected {expected_heads}")
    rows = table["rows"]
    checker.check([row["key"] for row in rows] == CASE_KEYS, f"rows {[row['key'] for row in rows]}")
    checker.check(all(len(row["cells"]) == len(reports) for row in rows),
                  f"cells per row {sorted({len(row['cells']) for row in rows})}")
    differing = {row["key"] for row in rows if row["differ"]}
    expected = GUARDED_ROWS | keys("[2,1,0]", "[2,2,4]")
    checker.check(differing == expected,
                  f"highlighted {sorted(differing)}, expected {sorted(expected)}")
    checker.check(re.search(r"tr\.differ[^{]*\{[^}]*background", page.styles),
                  "no background rule for tr.differ")
    checker.check(not page.tags & {"script", "link", "img", "iframe", "object"},
                  f"elements that load or run something: {page.tags}")

    cells = {row["key"]: row["cells"] for row in rows}
    for key, column, text, title in (
            ("[1,2,2]", 1, "SEH", "Got SEH"),
            ("[1,2,2]", 2, "0 998 -825307442", "ret:0, LastError:998, log.lcsSize:-825307442"),
            ("[1,1,2]", 0, "1 123456 328", "ret:1, LastError:123456, log.lcsSize:328"),
            ("[2,1,0]", 0, "missing",
             'missing: the report is cut off inside this case: '
             '"#[2,1,0]:GetLogColorSpace((HCOLORSPACE)1, &log, 0):"'),
            ("[2,2,4]", 0, "missing", "missing: the report ends before this case")):
        got = cells.get(key, [])[column:column + 1]
        checker.check(got and got[0][:2] == (text, title),
                      f"{key}, column {column}: {got}, expected text {text!r}, title {title!r}")


def check_fleet(root):
    fleet = os.path.join(root, "fleet")
    machines = make_fleet(fleet, options.expected, options.fixtures)
    page_path = os.path.join(root, "fleet.html")
    status, _, err = run_to_file(command + ["--html", page_path, fleet])
    checker.check(status == 1 and err.count(b"skipped") == 1,
                  f"the folder's page: status {status}, stderr {err!r}")
    page = dump_dom(page_path, root)
    for probe in ("varnek1", "varnek2", "varnek2w"):
        columns = fleet_columns(machines, probe)
        groups = page.groups.get(probe, [])
        checker.check([members for _, members, _ in groups] == columns,
                      f"summary of {probe}: members {groups}, expected {columns}")
        letters = [letter for letter, _, _ in groups]
        checker.check(letters == ["A", "B", "C"][:len(columns)], f"summary of {probe}: {letters}")
        cut = {n for n, (_, _, is_cut) in enumerate(groups) if is_cut}
        checker.check(cut == FLEET_CUT_SHORT.get(probe, set()), f"summary of {probe}: cut short {cut}")
        table = page.tables.get(probe, {"heads": [], "rows": []})
        # A column's head: its letter and first member; every member in its title.
        for (text, title), members in zip(table["heads"], columns):
            checker.check(text.startswith(members[0], 1) and title is not None
                          and [line.split(": ")[0] for line in title.split("\n")] == members,
                          f"{probe}: column head {text!r}, title {title!r}, members {members}")
        checker.check(len(table["heads"]) == len(columns) and
                      all(len(row["cells"]) == len(columns) for row in table["rows"]),
                      f"{probe}: {len(table['heads'])} columns")
    checker.check(len(page.skipped) == 1 and "README.txt: line 1: not a" in page.skipped[0],
                  f"skipped on the page: {page.skipped}")

    # A narrow window: the page does not overflow it; the table scrolls within
    # it, and scrolled to its end still shows the row labels at its left edge.
    with open(page_path, encoding="ascii") as f:
        measured = f.read().replace("</body>", MEASURE + "</body>")
    measured_path = os.path.join(root, "measured.html")
    with open(measured_path, "w", encoding="ascii") as f:
        f.write(measured)
    layout = dump_dom(measured_path, root, NARROW).layout
    checker.check(layout is not None, "the narrow window's measures are missing")
    if layout:
        checker.check(layout["page"] <= layout["window"],
                      f"narrow window: the page is {layout['page']} px wide in {layout['window']}")
        checker.check(layout["scrolls"] and layout["scrolled"] > 0,
                      f"narrow window: the table does not scroll sideways: {layout}")
        left, right = layout["box"]
        checker.check(left - 1 <= layout["key"][0] <= left + 2,
                      f"narrow window: the row labels left the view: {layout}")
        checker.check(layout["last"][1] <= right + 1,
                      f"narrow window: the last column is not in view at the end: {layout}")


def check_size(root, small_page):
    """The page of a fleet: by case, a few megabytes, quick to open."""
    fleet = fleet_run.read_run(options.fleet)
    made, status, err, page_path = fleet["made"], fleet["status"], fleet["stderr"], fleet["page"]
    size = os.path.getsize(page_path) if os.path.exists(page_path) else None
    checker.check(status == 1 and err == b"" and size is not None and size <= PAGE_SIZE_LIMIT,
                  f"{made} reports: status {status}, page {size} bytes (at most {PAGE_SIZE_LIMIT}), "
                  f"stderr {err[:300]!r}")
    small, large = [], []
    for _ in range(2):  # in turn, so that the machine's other work weighs on both alike
        dump_dom(small_page, root, timings=small)
        page = dump_dom(page_path, root, timings=large)
    ratio = min(large) / min(small)
    print(f"the page of {made} reports: {size} bytes; Chromium opens it in {min(large):.2f} s, "
          f"the small page in {min(small):.2f} s: {ratio:.1f} times")
    checker.check(ratio <= PAGE_TIME_RATIO,
                  f"{made} reports: the page takes {ratio:.1f} times as long to open as the small "
                  f"one ({min(large):.2f} s and {min(small):.2f} s), more than {PAGE_TIME_RATIO}")
    checker.check(page.by_case == ["varnek1", "varnek2", "varnek2w"],
                  f"{made} reports: the probes by case are {page.by_case}")
    checker.check(page.folded > 0 and page.folded_members >= page.folded,
                  f"{made} reports: {page.folded} folded lists of {page.folded_members} reports")
    checker.check(not page.tags & {"script", "link", "img", "iframe", "object"},
                  f"{made} reports: elements that load or run something: {page.tags}")


checker = Checker("varnek-compare page in Chromium")
root = tempfile.mkdtemp(prefix="varnek-compare-html-")
try:
    os.makedirs(os.path.join(root, "named"))
    check_named(os.path.join(root, "named"))
    check_fleet(root)
    check_size(root, os.path.join(root, "fleet.html"))
finally:
    shutil.rmtree(root)
checker.finish()
