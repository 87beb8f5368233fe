"""varnek-compare on one machine's builds side by side, as the kit collects
them: each architecture a machine runs, into one folder. Where one machine
(same computer, same collection) gave reports from builds of several
architectures and they differ, a line under the probe's table, and on the
page, says where: "on LAB10, x86 (WoW64) differs from AMD64 at [1,1,2]."
Where they agree, or the reports that differ come from different machines
or different collections, there is no such line.

The about files are fixtures (tests/fixtures/compare/architectures): LAB10,
an x64 Windows 10 with the x86-64 build and two x86 ones (WoW64); SURFACE,
an ARM64 Windows 11 with the ARM64 build and the x86 and x86-64 ones, both
emulated. The reports are the stand-in's, changed where a case says.

usage: compare_architectures.py --expected DIR --fixtures DIR -- [emulator...] varnek-compare"""
import html
import os
import tempfile

from compare_reports import test_arguments, parse_text, read, runner
from harness import Checker

options, command = test_arguments()
run = runner(command)
checker = Checker("varnek-compare on one machine's architectures")
PROBES = ("varnek1", "varnek2", "varnek2w")
STANDIN = {probe: read(options.expected, f"{probe}-standin.txt") for probe in PROBES}

LAB10_X64 = "LAB10_10.0.19045.3803_AMD64_x86_64-mingw-gcc"
LAB10_X86 = "LAB10_10.0.19045.3803_AMD64_x86-mingw-gcc"
LAB10_X86_MSVC = "LAB10_10.0.19045.3803_AMD64_x86-msvc"
SURFACE_ARM64 = "SURFACE_10.0.22631.4460_ARM64_arm64-msvc"
SURFACE_X64 = "SURFACE_10.0.22631.4460_ARM64_x86_64-mingw-gcc"
SURFACE_X86 = "SURFACE_10.0.22631.4460_ARM64_x86-mingw-gcc"

# Changes to a stand-in report: (probe, what it says, what it says instead).
CASE_112 = ("varnek1", b"&log, sizeof(LOGCOLORSPACE)):\r\nret:1, LastError:123456,",
            b"&log, sizeof(LOGCOLORSPACE)):\r\nret:0, LastError:87,")
SIGNATURE = ("varnek2", b"lcs1.lcsSignature: 50534F43", b"lcs1.lcsSignature: 00000000")
# Every case that fails with ERROR_INVALID_PARAMETER or ERROR_INSUFFICIENT_BUFFER: nine rows.
LAST_ERRORS = [("varnek1", b"LastError:87,", b"LastError:6,"), ("varnek1", b"LastError:122,", b"LastError:6,")]

# name, the files ([(run folder, about fixture, [changes])]), then the lines
# under each probe's table, as varnek-compare must print them.
CASES: list[tuple] = [
    ("LAB10's x86 build differs from its x86-64 one in one case",
     [("LAB10_20261212T164012Z", LAB10_X64, []), ("LAB10_20261212T164012Z", LAB10_X86, [CASE_112])],
     {"varnek1": ["on LAB10, x86 (WoW64) differs from AMD64 at [1,1,2]."], "varnek2": [], "varnek2w": []}),
    ("LAB10's builds agree",
     [("LAB10_20261212T164012Z", LAB10_X64, []), ("LAB10_20261212T164012Z", LAB10_X86, [])],
     {"varnek1": [], "varnek2": [], "varnek2w": []}),
    # The x86 reports of another day's collection: not set beside this one's.
    ("LAB10's builds in two collections",
     [("LAB10_20261212T164012Z", LAB10_X64, []), ("LAB10_20261213T090000Z", LAB10_X86, [CASE_112])],
     {"varnek1": [], "varnek2": [], "varnek2w": []}),
    ("two machines, one build each",
     [("LAB10_20261212T164012Z", LAB10_X64, []), ("SURFACE_20261212T174219Z", SURFACE_X86, [CASE_112])],
     {"varnek1": [], "varnek2": [], "varnek2w": []}),
    # On ARM64 each emulated build is set against the native one; the x86
    # build agrees with it and goes unnamed; a long list of rows is cut.
    ("SURFACE's x64 build differs in nine cases and a line, its x86 one not",
     [("SURFACE_20261212T174219Z", SURFACE_X86, []), ("SURFACE_20261212T174219Z", SURFACE_ARM64, []),
      ("SURFACE_20261212T174219Z", SURFACE_X64, LAST_ERRORS + [SIGNATURE])],
     {"varnek1": ["on SURFACE, x64 (emulated) differs from ARM64 at [1,0,0], [1,0,1], [1,0,2], [1,0,3], "
                  "[1,0,4] and 4 more."],
      "varnek2": ["on SURFACE, x64 (emulated) differs from ARM64 at lcs1.lcsSignature."], "varnek2w": []}),
    # Without a native build, the first in column order is the one set
    # against: the x64 build's, by the order of the process architectures.
    ("SURFACE without its ARM64 build",
     [("SURFACE_20261212T174219Z", SURFACE_X86, []), ("SURFACE_20261212T174219Z", SURFACE_X64, [CASE_112])],
     {"varnek1": ["on SURFACE, x86 (emulated) differs from x64 (emulated) at [1,1,2]."],
      "varnek2": [], "varnek2w": []}),
    # Two x86 builds on one machine are told apart by their builds.
    ("LAB10's x86 builds of two toolchains, one of them differing",
     [("LAB10_20261212T164012Z", LAB10_X64, []), ("LAB10_20261212T164012Z", LAB10_X86, []),
      ("LAB10_20261212T164012Z", LAB10_X86_MSVC, [CASE_112])],
     {"varnek1": ["on LAB10, x86 (WoW64) x86-msvc differs from AMD64 at [1,1,2]."], "varnek2": [],
      "varnek2w": []}),
    # Both machines at once, in one folder of collections, each said of itself.
    ("LAB10 and SURFACE both differ",
     [("LAB10_20261212T164012Z", LAB10_X64, []), ("LAB10_20261212T164012Z", LAB10_X86, [CASE_112]),
      ("SURFACE_20261212T174219Z", SURFACE_ARM64, []), ("SURFACE_20261212T174219Z", SURFACE_X86, [SIGNATURE])],
     {"varnek1": ["on LAB10, x86 (WoW64) differs from AMD64 at [1,1,2]."],
      "varnek2": ["on SURFACE, x86 (emulated) differs from ARM64 at lcs1.lcsSignature."], "varnek2w": []}),
]


def place(root, files):
    for folder, stem, changes in files:
        where = os.path.join(root, folder)
        os.makedirs(where, exist_ok=True)
        with open(os.path.join(options.fixtures, "architectures", f"{stem}_about.txt"), "rb") as f:
            about = f.read()
        with open(os.path.join(where, f"{stem}_about.txt"), "wb") as f:
            f.write(about)
        for probe in PROBES:
            report = STANDIN[probe]
            for changed, old, new in changes:
                if changed == probe:
                    checker.check(old in report, f"{stem}: the stand-in's {probe} report lacks {old!r}")
                    report = report.replace(old, new)
            with open(os.path.join(where, f"{stem}_{probe}.txt"), "wb") as f:
                f.write(report)


with tempfile.TemporaryDirectory() as work:
    for number, (name, files, expected) in enumerate(CASES):
        root = os.path.join(work, str(number))
        place(root, files)
        page = os.path.join(work, f"{number}.html")
        differs = any(changes for _, _, changes in files)
        status, out, err = run(["--html", page, root])
        checker.check(status == (1 if differs else 0), f"{name}: exit status {status}, stderr {err!r}")
        tables = parse_text(out)
        checker.check([table["title"].split(":")[0] for table in tables] == list(PROBES),
                      f"{name}: tables {[table['title'] for table in tables]}")
        with open(page, "rb") as f:
            text = f.read().decode("utf-8")
        for table in tables:
            probe = table["title"].split(":")[0]
            lines = [line for line in table["notes"] if line.startswith("on ")]
            checker.check(lines == expected[probe], f"{name}, {probe}: lines {table['notes']}, expected "
                                                    f"{expected[probe]}")
            section = text[text.find(f'id="{probe}">'):]
            section = section[:section.find("</section>")]
            shown = [html.unescape(part.split("</p>")[0]) for part in section.split('<p class="architectures">')[1:]]
            checker.check(shown == expected[probe], f"{name}, {probe}: the page says {shown}, expected "
                                                    f"{expected[probe]}")
checker.finish()
