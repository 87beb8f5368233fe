"""What collect.cmd leaves under Wine, and the package's own varnek-compare.exe
over it: shared by check_collect.py (one build, from its install) and
collect_zips.py (any ZIPs, each under any Wine)."""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "compare", "tests"))
from compare_reports import parse_text  # noqa: E402
from harness import mark_start_failures  # noqa: E402

PROBES = ("varnek1", "varnek2", "varnek2w")
# The process architecture each build's programs run as, by the build's name.
ARCHITECTURES = {"x86_64": "AMD64", "x86": "x86", "arm64": "ARM64"}
KNOWN_MACHINES = {"x86", "AMD64", "ARM64", "ARM"}


def windows_path(path):
    """A path of this host as Wine's programs see it, on the drive Z: that
    maps /; a path with a drive letter already is Windows' own."""
    if re.match(r"[A-Za-z]:\\", path):
        return path
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine_version(wine_run):
    """"8.0" from the runner's Wine ("wine-8.0 (Debian 8.0~repack-4)"), or None."""
    done = subprocess.run([wine_run, "--version"], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, check=False)
    found = re.search(r"wine-(\S+)", done.stdout)
    return found.group(1) if found else None


RUN_FOLDER = re.compile(r"(?P<computer>.+)_(?P<stamp>\d{8}T\d{6}Z)(?:_(?P<try>\d+))?$")
FILE_NAME = r"(.+)_([0-9.]+)_(AMD64|x86|ARM64)_{tag}_(about|varnek1|varnek2|varnek2w)\.txt$"


def run_collect(package, out, wine_run, env=None, stdin=subprocess.DEVNULL):
    """Runs package/collect.cmd into out, as a tool runs it. Returns (exit
    status, stdout, stderr)."""
    command = wine_run + ["cmd", "/c", windows_path(os.path.join(package, "collect.cmd")), windows_path(out)]
    done = subprocess.run(command, stdin=stdin, capture_output=True, check=False, env=env)
    mark_start_failures(command, done.stderr, done.stdout)
    return done.returncode, done.stdout, done.stderr


def read_about(path):
    """An about file's lines as {key: value}, and whether they all end in CR LF."""
    with open(path, "rb") as f:
        content = f.read()
    about = {}
    for line in content.decode("latin-1").split("\r\n"):
        key, colon, value = line.partition(": ")
        if colon:
            about[key] = value
    return about, content.endswith(b"\r\n") and b"\n" not in content.replace(b"\r\n", b"")


def run_files(checker, run, tags):
    """The stems of the files a run of collect.cmd left in its folder run,
    one per build tag, each with its four files, all of one machine; or None
    where it left other files than those."""
    names = sorted(os.listdir(run)) if os.path.isdir(run) else []
    stems = {}
    for tag in tags:
        pattern = re.compile(FILE_NAME.format(tag=re.escape(tag)))
        matches = [match for match in map(pattern.match, names) if match]
        found = {match.group(0)[:-len(match.group(4)) - 5] for match in matches}
        if len(matches) == 4 and len(found) == 1:
            stems[tag] = found.pop()
    machines = {stem[:-len(tag) - 1] for tag, stem in stems.items()}
    if not (len(names) == 4 * len(tags) and len(stems) == len(tags) and len(machines) == 1):
        checker.check(False, f"collect.cmd left {names} in {run}, expected four files of one machine for each of "
                             f"{list(tags)}")
        return None
    return [stems[tag] for tag in tags]


def collect(checker, package, out, tag, wine_run):
    """Runs package/collect.cmd into out, which must end with every file
    saved, in one folder of the run's own. Returns that folder, the stem of
    the four files it wrote there and the about file's lines as {key: value},
    or (None, None, {})."""
    run, builds = collect_builds(checker, package, out, [tag], wine_run)
    return (run, builds[0][0], builds[0][1]) if builds else (None, None, {})


def collect_builds(checker, package, out, tags, wine_run, env=None):
    """Runs package/collect.cmd into out, which must end with every file of
    every build (by its tag) saved, in one folder of the run's own. Returns
    that folder and, per build, the stem of its four files and its about
    file's lines as {key: value}; or (None, [])."""
    status, stdout, stderr = run_collect(package, out, wine_run, env=env)
    checker.check(status == 0, f"collect.cmd: exit status {status}, stdout {stdout[-600:]!r}, "
                               f"stderr {stderr[:300]!r}")
    runs = sorted(os.listdir(out)) if os.path.isdir(out) else []
    folder = RUN_FOLDER.match(runs[0]) if len(runs) == 1 else None
    if folder is None:
        checker.check(False, f"collect.cmd left {runs} in {out}, expected one folder COMPUTER_YYYYMMDDTHHMMSSZ")
        return None, []
    run = os.path.join(out, runs[0])
    stems = run_files(checker, run, tags)
    if stems is None:
        return None, []
    builds = []
    for stem in stems:
        about, crlf = read_about(os.path.join(run, stem + "_about.txt"))
        builds.append((stem, about))
        checker.check(crlf, f"{stem}_about.txt: its lines do not all end in CR LF")
        checker.check(folder.group("computer") == about.get("computer"),
                      f"the run's folder {runs[0]} is not named for the computer {about.get('computer')!r}")
        collected = re.sub(r"[-:]", "", about.get("collected", ""))
        checker.check(collected == folder.group("stamp"),
                      f"collected: {about.get('collected')!r} is not the time {folder.group('stamp')} of the "
                      "run's folder, as YYYY-MM-DDTHH:MM:SSZ")
    text = stdout.decode("latin-1")
    files = 4 * len(tags)
    listed = text[text.find("Saved in "):].split("\r\n")[1:files + 1]
    checker.check(sorted(line.strip() for line in listed) == sorted(os.listdir(run)),
                  f"collect.cmd does not list the {files} files it saved: {text[-600:]!r}")
    checker.check(f"collect: {files} of {files} files saved; exit status 0." in text,
                  f"no count of the files saved: {text[-300:]!r}")
    return run, builds


def check_facts(checker, about, tag, expected_wine):
    """varnek-facts' lines as Wine gives them: Wine and its version, the host,
    the code pages, and the architectures."""
    checker.check(about.get("system") == "Wine", f"system: {about.get('system')!r}, expected 'Wine'")
    if expected_wine:
        checker.check(about.get("wine version") == expected_wine,
                      f"wine version: {about.get('wine version')!r}, expected {expected_wine!r}")
    checker.check(bool(about.get("wine host")), "no wine host")
    checker.check(re.fullmatch(r"\d+\.\d+\.\d+", about.get("system version", "")) is not None,
                  f"system version: {about.get('system version')!r}")
    for key in ("ansi code page", "oem code page"):
        checker.check(re.fullmatch(r"\d+", about.get(key, "")) is not None, f"{key}: {about.get(key)!r}")
    process = ARCHITECTURES.get(tag.split("-")[0])
    checker.check(about.get("process architecture") == process,
                  f"process architecture: {about.get('process architecture')!r}, expected {process!r} "
                  f"for {tag}")
    checker.check(about.get("native architecture") in KNOWN_MACHINES,
                  f"native architecture: {about.get('native architecture')!r}")


def wine_label(about, tag):
    """What the label of a report collected under Wine begins and ends with."""
    start = f"Wine {about.get('wine version')} (as Windows {about.get('system version')}) "
    end = (f" {tag} ANSI {about.get('ansi code page')} OEM {about.get('oem code page')} "
           f"{about.get('computer')}")
    return start, end


def run_compare(compare_run, arguments):
    done = subprocess.run(compare_run + arguments, stdin=subprocess.DEVNULL, capture_output=True,
                          check=False, env={**os.environ, "COLUMNS": "400"})
    return done.returncode, done.stdout, done.stderr


def check_compare_own(checker, compare_run, out, stem, about, tag, work):
    """The package's varnek-compare.exe over the collected reports and a second
    machine made from them, which differs in its ANSI code page and in
    varnek2w's file name: exit status 1, each probe's table, the labels, and
    the code-page note beside the varnek2w table, in the text and on the page."""
    other = os.path.join(work, "other")
    os.makedirs(other)
    other_page = "932" if about.get("ansi code page") != "932" else "1252"
    other_stem = stem.replace(about.get("computer", ""), "OTHER", 1)
    for what in PROBES + ("about",):
        with open(os.path.join(out, f"{stem}_{what}.txt"), "rb") as f:
            content = f.read()
        if what == "about":
            content = re.sub(rb"computer: [^\r]*", b"computer: OTHER", content)
            content = re.sub(rb"ansi code page: \d+", b"ansi code page: " + other_page.encode(), content)
        elif what == "varnek2w":
            content = re.sub(rb"lcs1\.lcsFilename: [^\r]*", lambda _: b"lcs1.lcsFilename: \x83\x65", content)
        with open(os.path.join(other, f"{other_stem}_{what}.txt"), "wb") as f:
            f.write(content)
    page = os.path.join(work, "page.html")
    status, stdout, stderr = run_compare(compare_run, ["--html", windows_path(page), windows_path(out),
                                                       windows_path(other)])
    checker.check(status == 1, f"varnek-compare.exe: exit status {status}, expected 1; stderr {stderr[:300]!r}")
    try:
        tables = parse_text(stdout)
    except (ValueError, UnicodeDecodeError, IndexError) as error:
        checker.check(False, f"varnek-compare.exe printed no tables ({error}): {stdout[:300]!r}")
        return
    checker.check([table["title"].split(":")[0] for table in tables] == list(PROBES),
                  f"varnek-compare.exe: tables {[table['title'] for table in tables]}")
    start, end = wine_label(about, tag)
    for table in tables:
        members = [member for head in table["heads"] for member in table["members"][head]]
        own = [member for member in members if not member.endswith(" OTHER")]
        checker.check(len(members) == 2 and len(own) == 1 and own[0].startswith(start) and own[0].endswith(end),
                      f"{table['title']}: members {members}, expected one label {start}...{end}")
        columns = 2 if table["title"].startswith("varnek2w") else 1
        checker.check(len(table["heads"]) == columns,
                      f"{table['title']}: {len(table['heads'])} columns, expected {columns}")
    text = stdout.decode("ascii", "replace").replace("\r\n", "\n")
    wide = text[text.find("\nvarnek2w: "):]
    note = re.search(r"\n\d+ lines agree, 1 differs\.\nThe ANSI code pages differ too: ", wide)
    checker.check(note is not None, f"no code-page note after varnek2w's summary: {wide[-600:]!r}")
    with open(page, "rb") as f:
        html = f.read().decode("ascii", "replace")
    section = html[html.find('<section class="probe" id="varnek2w">'):]
    checker.check('<p class="code-pages">The ANSI code pages differ too: ' in section,
                  "the page's varnek2w section lacks the code-page note")
