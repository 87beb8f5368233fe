"""The probe and compare jobs of .github/workflows/windows.yml, run here under
Wine on the ZIPs that the cross builds made, and what they leave checked:

- probe: each ZIP whose architecture this host's Wine runs ran, and left in
  the reports folder exactly its four files, byte for byte what the programs
  print under Wine; each of an architecture whose build cannot run programs
  here was skipped with that build's reason, and left nothing.
- compare: it compared them, the page is one self-contained HTML file that
  names each build that ran, and the summary holds each probe's text table.
- build: the build legs' script (build.py, with .ci/preset.py as it is) on
  a small project of the same shape, one of whose tests fails: it packs the
  ZIP all the same, records the outcome the probe job reads, and exits
  non-zero; a build that fails leaves no ZIP and stops the presets after it.
- probe's account of the builds it expected: the one whose ZIP came (its
  tests failed, and it says so), one whose build failed, one whose leg left
  no word, one on an image the repository turned off; and with no ZIP at
  all, the same account and a failure.
- Doctored copies of a ZIP: a program that answers otherwise is a difference,
  never a failure, and compare says so; a program that does not run, or that
  ends with a status other than 0, fails the probe job, and so does a
  collect.cmd that hangs, which probe.py's limit ends with every program it
  started, keeping what it wrote; a ZIP of an architecture without a runner
  is skipped.

Every result also goes, as a test, to OUT/test-results.xml, in the form ctest
writes, so that the summary at the end of .ci/run counts it.

usage: check-jobs.py BUILD_ROOT OUT"""
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

SCRIPTS = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(SCRIPTS, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, ".ci"))
from test_results import FAILED, PASSED, cache_value, skip_output  # noqa: E402
PROBES = ("varnek1", "varnek2", "varnek2w")
ZIP_NAME = re.compile(r"varnek-(?P<version>[^-]+)-windows-(?P<build>(?P<arch>[^-]+)-.+)\.zip$")
TABLE_TITLES = ("varnek1: 45 cases", "varnek2: 25 lines", "varnek2w: 25 lines")
NOT_SELF_CONTAINED = re.compile(r"<script|<link|<iframe|<img|<object|\bsrc=|url\(|@import", re.I)

# A collect.cmd that writes a file, then waits ten minutes in a program of its
# own: probe.py's limit must end the run, that program with it, and keep the file.
HANGS = b'@echo off\r\necho begun> "%~1\\begun.txt"\r\nping -n 599 127.0.0.1 > NUL\r\n'
HANGING_PROGRAM = b"ping -n 599 127.0.0.1"

# Copies of a ZIP: each case's name, the ZIP's new name (None: as it was),
# its files replaced by programs of the build or by bytes, the double's
# script, probe.py's options, and what it must make of the copy, with words
# of its reason.
DOCTORED = [
    ("differs", None, {"varnek2.exe": "double-varnek2.exe"}, "", [], ("ran", "")),
    ("no-report", None, {"varnek2w.exe": b"MZ, and nothing of a program"}, "", [],
     ("failed", "varnek2w wrote no report")),
    ("exit-status", None, {"varnek2.exe": "double-varnek2.exe"}, "1: other=abrt", [],
     ("failed", "varnek2 ended with exit status 3")),
    ("hangs", None, {"collect.cmd": HANGS}, "", ["--timeout", "3"],
     ("failed", "did not finish within 3 s; it was ended")),
    ("arm64", "varnek-1.0.0-windows-arm64-msvc.zip", {}, "", [], ("skipped", "no Wine runner given for arm64")),
]


def cross_builds(root):
    """{build directory: its ZIP} of each cross build, mingw-gcc first (the
    workflow's compare job takes its varnek-compare), leaving out the x86
    build made as on a host without 32-bit execution (the same ZIP again)."""
    found = {}
    zips = glob.glob(os.path.join(root, "mingw-*", "package", "*.zip"))
    for path in sorted(zips, key=lambda path: (not path.startswith(os.path.join(root, "mingw-gcc", "")), path)):
        build = os.path.dirname(os.path.dirname(path))
        if cache_value(build, "VARNEK_ASSUME_NO_32BIT") != "ON":
            found[build] = path
    return found


class Results:
    """Named checks, each passed, failed or skipped with a reason."""

    def __init__(self):
        self.cases = []

    def add(self, name, problems=(), skipped=None):
        status = "skipped" if skipped else ("failed" if problems else "passed")
        self.cases.append((name, status, skipped or "; ".join(problems)))
        words = {"passed": "ok", "failed": "FAIL", "skipped": "skipped"}[status]
        print(f"{words} {name}" + (f": {skipped or '; '.join(problems)}" if status != "passed" else ""),
              file=sys.stderr if problems else sys.stdout, flush=True)

    def write_junit(self, path):
        """The form ctest writes, which .ci/test_results.py reads."""
        suite = ElementTree.Element("testsuite", name="windows-ci", tests=str(len(self.cases)))
        for name, status, detail in self.cases:
            case = ElementTree.SubElement(suite, "testcase", name=name, classname="windows-ci",
                                          status={"passed": PASSED, "failed": FAILED}.get(status, "notrun"))
            ElementTree.SubElement(case, "system-out").text = (
                skip_output(detail) if status == "skipped" else detail)
        ElementTree.ElementTree(suite).write(path, encoding="utf-8", xml_declaration=True)

    def failed(self):
        return any(status == "failed" for _, status, _ in self.cases)


def run(command, env=None, rows_shown=True):
    """Runs a script of the workflow, showing its command line and its output,
    without the rows of varnek-compare's tables unless rows_shown (all of it
    when it fails). Returns its exit status and its output."""
    shown = ["python3" if part == sys.executable else
             os.path.relpath(part, ROOT) if os.path.isabs(part) else part for part in command]
    print("$ " + " ".join(shown), flush=True)
    done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True, env=env,
                          check=False)
    output = done.stdout + done.stderr
    rows = re.compile(r"^(  [^ ]|\* )")
    print("".join(line for line in output.splitlines(True)
                  if rows_shown or done.returncode or not rows.match(line)),
          end="", flush=True)
    return done.returncode, output


def probe_command(out, runners, skips, reports, zips, options=()):
    command = [sys.executable, os.path.join(SCRIPTS, "probe.py"), "--results", out + ".json",
               "--summary", os.path.join(os.path.dirname(out), "summary.md"), *options]
    command += [f"--wine={arch}={runner}" for arch, runner in runners.items()]
    command += [f"--skip={arch}={reason}" for arch, reason in skips.items()]
    return command + [reports] + zips


def check_reports(results, reports, outcomes, builds):
    """The reports folder against what probe.py says it did. builds: {build
    tag: (build directory, version)}."""
    names = sorted(os.listdir(reports)) if os.path.isdir(reports) else []
    for outcome in outcomes:
        build, problems = outcome["build"], []
        mine = [name for name in names if f"_{build}_" in name]
        if outcome["outcome"] == "skipped":
            if mine:
                problems.append(f"skipped, yet it left {mine}")
            results.add(f"probe.{build}", problems, skipped=None if problems else outcome["reason"])
            continue
        if outcome["outcome"] != "ran":
            results.add(f"probe.{build}", [f"{outcome['outcome']}: {outcome['reason']}"])
            continue
        kinds = sorted(name.rsplit("_", 1)[1] for name in mine)
        if kinds != ["about.txt"] + [f"{probe}.txt" for probe in PROBES]:
            problems.append(f"left {mine}, expected one about file and one report of each probe")
        directory, version = builds[build]
        expected = os.path.join(directory, "tests", "windows", "expected")
        for name in mine:
            with open(os.path.join(reports, name), "rb") as f:
                content = f.read()
            kind = name.rsplit("_", 1)[1][:-len(".txt")]
            if kind == "about":
                text = content.decode("latin-1")
                for line in (f"probes: varnek {version}, {build}", "exit status: varnek1 0, varnek2 0, varnek2w 0"):
                    if line not in text.splitlines():
                        problems.append(f"{name} lacks {line!r}")
            else:
                with open(os.path.join(expected, f"{kind}-wine.txt"), "rb") as f:
                    if content != f.read():
                        problems.append(f"{name} is not the report {kind} prints under Wine")
        results.add(f"probe.{build}", problems)
    accounted = {name for outcome in outcomes if outcome["outcome"] == "ran"
                 for name in names if f"_{outcome['build']}_" in name}
    if set(names) - accounted:
        results.add("probe.reports-folder", [f"files of no ZIP that ran: {sorted(set(names) - accounted)}"])


def check_compare(results, name, status, output, page, summary, builds, differ):
    """compare.py's run: its status, its verdict, the page and the summary."""
    problems = [] if status == 0 else [f"compare.py ended with status {status}"]
    verdict = "the reports differ" if differ else "the reports agree"
    if verdict not in output:
        problems.append(f"its output does not say {verdict!r}")
    if not os.path.isfile(page):
        problems.append(f"no page {page}")
    else:
        with open(page, encoding="utf-8") as f:
            html = f.read()
        if not html.startswith("<!DOCTYPE html>") or not html.rstrip().endswith("</html>"):
            problems.append("the page is not one whole HTML document")
        foreign = NOT_SELF_CONTAINED.findall(html)
        if foreign:
            problems.append(f"the page is not self-contained: {sorted(set(foreign))}")
        problems += [f"the page does not name the build {build}" for build in builds if build not in html]
        if differ != ('class="differ"' in html):
            problems.append("the page " + ("marks no row" if differ else "marks rows") + " as differing")
    with open(summary, encoding="utf-8") as f:
        text = f.read()
    tables = re.findall(r"^```\n(.*?)^```$", text, re.S | re.M)
    for title in TABLE_TITLES:
        if not any(table.startswith(title) or f"\n{title}" in table for table in tables):
            problems.append(f"the summary has no table {title!r}...")
    results.add(name, problems)


def running_processes(words):
    """The process ids and command lines of the processes whose command line
    holds words (a program under Wine shows its Windows command line)."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                line = f.read().replace(b"\0", b" ").strip()
        except OSError:  # ended meanwhile
            continue
        if words in line:
            found.append(f"{pid}: {line.decode('latin-1')}")
    return found


def doctored_zip(original, folder, renamed, replacements):
    """A copy of the ZIP, renamed where a name is given, with programs
    replaced: {name: a file's path or bytes}."""
    path = os.path.join(folder, renamed or os.path.basename(original))
    os.makedirs(folder)
    with zipfile.ZipFile(original) as source, zipfile.ZipFile(path, "w") as copy:
        for item in source.infolist():
            data = source.read(item)
            for name, replacement in replacements.items():
                if item.filename.endswith("/" + name):
                    if isinstance(replacement, bytes):
                        data = replacement
                    else:
                        with open(replacement, "rb") as f:
                            data = f.read()
            copy.writestr(item, data)
    return path

# The builds probe.py is told to expect, what their legs left, and the line
# its summary must give each. An ARM64 ZIP is skipped here: no Wine runs it.
EXPECTED_BUILDS = [
    # preset       its image        the outcome its leg left                           the summary's row
    ("msvc-arm64", "windows-11-arm", {"configure": "passed", "build": "passed", "test": "failed", "package": "passed"},
     "| msvc-arm64 | windows-11-arm | `varnek-1.0.0-windows-arm64-msvc.zip`; its steps failed: test: "
     "its reports are here all the same |"),
    ("msvc", "windows-2022", {"configure": "passed", "build": "failed", "test": "not run", "package": "not run"},
     "| msvc | windows-2022 | no ZIP: its build failed (build) |"),
    ("mingw-clang", "ubuntu-24.04", None,
     "| mingw-clang | ubuntu-24.04 | no ZIP and no word from its leg: it did not run, or was cancelled before it "
     "built; its image ubuntu-24.04 may not be offered to this repository |"),
    ("msvc-x86", "windows-2025", None,
     "| msvc-x86 | windows-2025 | not run: windows-2025 is turned off (turned off for this check) |"),
]


def check_expected_builds(results, out, original):
    """probe.py's account of the builds expected, with one ZIP and without any."""
    for case, with_zip in (("one-came", True), ("none-came", False)):
        folder = os.path.join(out, "expected", case)
        builds = os.path.join(folder, "builds")
        os.makedirs(builds)
        if with_zip:
            doctored_zip(original, os.path.join(builds, "package"), "varnek-1.0.0-windows-arm64-msvc.zip", {})
        for preset, _, steps, _ in EXPECTED_BUILDS:
            if steps is not None:
                made = steps["package"] == "passed"
                with open(os.path.join(builds, f"outcome-{preset}.json"), "w", encoding="utf-8") as f:
                    json.dump({"preset": preset, "steps": steps,
                               "zip": "varnek-1.0.0-windows-arm64-msvc.zip" if made else None}, f)
        options = [f"--expect={preset}={image}" for preset, image, _, _ in EXPECTED_BUILDS]
        options += ["--turned-off=windows-2025=turned off for this check"]
        status, _ = run(probe_command(os.path.join(folder, "probe"), {}, {}, os.path.join(folder, "reports"),
                                      [builds], options))
        with open(os.path.join(folder, "summary.md"), encoding="utf-8") as f:
            summary = f.read().splitlines()
        wanted = [row if with_zip or "`" not in row else
                  "| msvc-arm64 | windows-11-arm | its leg made `varnek-1.0.0-windows-arm64-msvc.zip`, which did not "
                  "come here: its upload failed, or it expired |" for _, _, _, row in EXPECTED_BUILDS]
        wanted += ["**Not run on windows-2025**: turned off for this check.",
                   f"{1 if with_zip else 0} of the 4 builds expected brought their ZIP; not here: "
                   + ("" if with_zip else "msvc-arm64, ") + "msvc, mingw-clang, msvc-x86."]
        problems = [f"the summary lacks {line!r}" for line in wanted if line not in summary]
        if status != (0 if with_zip else 1):
            problems.append(f"probe.py ended with {status}, expected {0 if with_zip else 1}")
        if problems:
            problems.append("the summary: " + " / ".join(summary))
        results.add(f"probe.expected-builds.{case}", problems)


def check_doctored(results, out, build, original, runners, reports, compare):
    """The probe job's verdicts on copies of an x86-64 ZIP with programs
    replaced by others of the build, or renamed, and compare's on a report
    that differs."""
    tag = ZIP_NAME.search(os.path.basename(original)).group("build")
    for name, renamed, replacements, script, options, (outcome, words) in DOCTORED:
        folder = os.path.join(out, "doctored", name)
        replacements = {program: os.path.join(build, "bin", other) if isinstance(other, str) else other
                        for program, other in replacements.items()}
        path = doctored_zip(original, os.path.join(folder, "zip"), renamed, replacements)
        env = dict(os.environ, VARNEK_DOUBLE_SCRIPT=script)
        status, _ = run(probe_command(os.path.join(folder, "probe"), runners, {}, os.path.join(folder, "reports"),
                                      [path], options), env=env)
        with open(os.path.join(folder, "probe.json"), encoding="utf-8") as f:
            found = json.load(f)[0]
        problems = []
        if status != (1 if outcome == "failed" else 0) or found["outcome"] != outcome or words not in found["reason"]:
            problems.append(f"probe.py ended with {status}, {found['outcome']} ({found['reason']!r}), "
                            f"expected {outcome}" + (f" for {words!r}" if words else ""))
        left = os.listdir(os.path.join(folder, "reports"))
        if (outcome == "skipped") != (not left):
            problems.append(f"it left {left}")
        running = running_processes(HANGING_PROGRAM)
        if running:
            problems.append(f"a program the run started is still running: {running}")
        results.add(f"doctored.{name}", problems)

    # The report that differs beside the real ones: compare tells the
    # difference and still succeeds.
    both = os.path.join(out, "doctored", "both")
    shutil.copytree(reports, os.path.join(both, "wine"))
    shutil.copytree(os.path.join(out, "doctored", "differs", "reports"), os.path.join(both, "differs"))
    page, summary = os.path.join(both, "varnek-compare.html"), os.path.join(both, "summary.md")
    status, output = run([sys.executable, os.path.join(SCRIPTS, "compare.py"), "--html", page,
                          "--summary", summary, both, "--"] + compare, rows_shown=False)
    check_compare(results, "doctored.compare-differs", status, output, page, summary, [tag], differ=True)

# A project of the build legs' shape (presets that configure, build, test
# into test-results.xml and pack a ZIP into build/PRESET/package), made in
# seconds: DEMO_FAIL adds a test that fails, DEMO_BREAK a build step that does.
DEMO_FILES = {
    "CMakeLists.txt": """cmake_minimum_required(VERSION 3.25)
project(demo VERSION 1.0.0 LANGUAGES NONE)
enable_testing()
add_test(NAME passes COMMAND ${CMAKE_COMMAND} -E true)
if(DEMO_FAIL)
  add_test(NAME fails COMMAND ${CMAKE_COMMAND} -E false)
endif()
if(DEMO_BREAK)
  add_custom_target(breaks ALL COMMAND ${CMAKE_COMMAND} -E false)
endif()
install(FILES CMakeLists.txt DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME demo-${PROJECT_NAME}-${DEMO_NAME})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
""",
}
DEMO_PRESETS = {"demo-passes": {}, "demo-fails": {"DEMO_FAIL": "ON"}, "demo-breaks": {"DEMO_BREAK": "ON"}}
# Each case: the presets given, build.py's exit status, then for each preset
# the steps' outcomes (None: no outcome file) and whether its ZIP is there.
BUILD_CASES = [
    ("every test passes", ["demo-passes"], 0,
     {"demo-passes": ({"configure": "passed", "build": "passed", "test": "passed", "package": "passed"}, True)}),
    ("a test fails: the ZIP all the same, and a failure", ["demo-fails"], 1,
     {"demo-fails": ({"configure": "passed", "build": "passed", "test": "failed", "package": "passed"}, True)}),
    ("a test of the first preset fails: the next still built and packed", ["demo-fails", "demo-passes"], 1,
     {"demo-fails": ({"configure": "passed", "build": "passed", "test": "failed", "package": "passed"}, True),
      "demo-passes": ({"configure": "passed", "build": "passed", "test": "passed", "package": "passed"}, True)}),
    ("the build fails: no ZIP, and the presets after it not built", ["demo-breaks", "demo-passes"], 1,
     {"demo-breaks": ({"configure": "passed", "build": "failed", "test": "not run", "package": "not run"}, False),
      "demo-passes": (None, False)}),
]


def demo_project(folder):
    """The project, with the build legs' own scripts copied in as they are."""
    for script in ("tools/windows-ci/build.py", ".ci/preset.py", ".ci/test_results.py", "tests/harness.py"):
        os.makedirs(os.path.join(folder, os.path.dirname(script)), exist_ok=True)
        shutil.copy(os.path.join(ROOT, script), os.path.join(folder, script))
    for name, text in DEMO_FILES.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)
    presets = {"version": 6, "configurePresets": [], "buildPresets": [], "testPresets": [], "packagePresets": [],
               "workflowPresets": []}
    for name, variables in DEMO_PRESETS.items():
        presets["configurePresets"].append({"name": name, "generator": "Ninja",
                                            "binaryDir": "${sourceDir}/build/${presetName}",
                                            "cacheVariables": {"DEMO_NAME": name, **variables}})
        presets["buildPresets"].append({"name": name, "configurePreset": name})
        presets["testPresets"].append({"name": name, "configurePreset": name,
                                       "output": {"outputJUnitFile": "test-results.xml"}})
        presets["packagePresets"].append({"name": name, "configurePreset": name, "generators": ["ZIP"]})
        presets["workflowPresets"].append({"name": name, "steps": [
            {"type": kind, "name": name} for kind in ("configure", "build", "test", "package")]})
    with open(os.path.join(folder, "CMakePresets.json"), "w", encoding="utf-8") as f:
        json.dump(presets, f, indent=1)


def check_build_script(results, out):
    """build.py on the small project, case by case, each in a fresh copy."""
    for what, presets, status, expected in BUILD_CASES:
        folder = os.path.abspath(os.path.join(out, "build-script", presets[0] + "-" + str(len(presets))))
        demo_project(folder)
        env = {name: value for name, value in os.environ.items() if name != "GITHUB_ACTIONS"}
        done = subprocess.run([sys.executable, os.path.join(folder, "tools", "windows-ci", "build.py")] + presets,
                              cwd=folder, env=env, capture_output=True, text=True, check=False)
        problems = [] if done.returncode == status else [f"build.py exited {done.returncode}, expected {status}"]
        for preset, (steps, zipped) in expected.items():
            outcome_path = os.path.join(folder, "build", preset, f"outcome-{preset}.json")
            found = None
            if os.path.exists(outcome_path):
                with open(outcome_path, encoding="utf-8") as f:
                    found = json.load(f)
            if (found and found["steps"]) != steps:
                problems.append(f"{preset}: outcome {found and found['steps']}, expected {steps}")
            zips = glob.glob(os.path.join(folder, "build", preset, "package", "*.zip"))
            if bool(zips) != zipped or (found and found.get("zip")) != (zipped and f"demo-demo-{preset}.zip" or None):
                problems.append(f"{preset}: ZIPs {[os.path.basename(z) for z in zips]}, named in its outcome as "
                                f"{found and found.get('zip')}; expected {'one' if zipped else 'none'}")
        if problems:
            problems.append(f"build.py said: {(done.stdout + done.stderr)[-1500:]}")
        results.add(f"build-script.{what.split(':')[0].replace(' ', '-')}", problems)



def main():
    root, out = sys.argv[1], sys.argv[2]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    results = Results()
    check_build_script(results, out)
    builds = cross_builds(root)
    if not builds:
        sys.exit(f"check-jobs: no ZIPs in {root}/mingw-*/package: build the mingw presets first")
    names = {build: ZIP_NAME.search(os.path.basename(path)) for build, path in builds.items()}
    tags = {name.group("build"): (build, name.group("version")) for build, name in names.items()}

    # One runner for each architecture, from a build of it whose programs run
    # here; an architecture none of whose builds can run them is skipped with
    # that build's reason.
    runners, skips = {}, {}
    for build, name in names.items():
        wine_run = os.path.join(build, "wine", "run")
        if os.path.exists(wine_run):
            runners.setdefault(name.group("arch"), wine_run)
        else:
            skips[name.group("arch")] = cache_value(build, "VARNEK_CANNOT_RUN") or "its build made no Wine runner"
    for arch in runners:
        skips.pop(arch, None)

    reports = os.path.join(out, "reports")
    status, _ = run(probe_command(os.path.join(out, "probe"), runners, skips, reports, sorted(builds.values())))
    with open(os.path.join(out, "probe.json"), encoding="utf-8") as f:
        outcomes = json.load(f)
    if status != 0:
        results.add("probe.exit-status", [f"probe.py ended with status {status}"])
    check_reports(results, reports, outcomes, tags)
    ran = [outcome["build"] for outcome in outcomes if outcome["outcome"] == "ran"]

    x86_64 = next((build for build, name in names.items()
                   if name.group("arch") == "x86_64" and runners.get("x86_64")), None)
    if x86_64 is None:
        reason = "no x86-64 build here runs its programs under Wine"
        for name in ["compare", "doctored.compare-differs"] + [f"doctored.{case[0]}" for case in DOCTORED]:
            results.add(name, skipped=reason)
    else:
        compare = [runners["x86_64"], os.path.join(x86_64, "bin", "varnek-compare.exe")]
        page, summary = os.path.join(out, "page", "varnek-compare.html"), os.path.join(out, "summary.md")
        status, output = run([sys.executable, os.path.join(SCRIPTS, "compare.py"), "--html", page,
                              "--summary", summary, reports, "--"] + compare, rows_shown=False)
        check_compare(results, "compare", status, output, page, summary, ran, differ=False)
        check_doctored(results, out, x86_64, builds[x86_64], runners, reports, compare)
    check_expected_builds(results, out, next(iter(builds.values())))

    results.write_junit(os.path.join(out, "test-results.xml"))
    sys.exit(1 if results.failed() else 0)


main()
