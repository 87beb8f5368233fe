"""How a run of the package's collect.cmd ends, under Wine, case by case: what
it says it saved and what not, and why; its exit status (0 every file saved,
2 the folder unusable and nothing run, 3 some files not saved in full); the
files it leaves. In every case each file it lists as saved is whole (the
report the program prints, an about file that ends with its collected:
line), each other file of its run is listed as not saved, with why, and no
earlier run's file is touched.

Groups (each a test of its own, so that a host that cannot mount a small
disk still runs the rest):
  folders   a folder it cannot make; three runs into one folder, compared as
            one column; a run whose folder's name another run took
  disks     a full folder, a folder that fills during the run, a read-only
            folder: small tmpfs mounts, which need root (skipped otherwise)
  programs  programs that end otherwise: a probe that ends with an exit
            status of its own, one that writes too little, one missing
  waits     started as a double-click from Explorer, it waits for a key at
            its end; from a console or by a tool, never

usage: check_collect_ends.py GROUP BUILD_DIR BUILD_TAG EXPECTED_DIR -- WINE_RUN"""
import contextlib
import datetime
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
from typing import Dict, List, Optional, Tuple

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from harness import Checker, mark_start_failures, skip, split_command  # noqa: E402
from collected import RUN_FOLDER, read_about, run_collect, run_compare, windows_path  # noqa: E402
from compare_reports import parse_text  # noqa: E402

SAVED, UNUSABLE, NOT_SAVED = 0, 2, 3  # collect.cmd's exit statuses


class Ending:
    """What collect.cmd said: the files it saved, those it did not (and why),
    its note, and its last line's count and status."""

    def __init__(self, status, stdout, stderr):
        self.status, self.stderr = status, stderr
        self.text = stdout.decode("latin-1").replace("\r\n", "\n")
        self.saved: List[str] = []
        self.lost: Dict[str, str] = {}
        self.note: Optional[str] = None
        self.run: Optional[str] = None
        section = None
        for line in self.text.split("\n"):
            if line.startswith("Saved in "):
                section, self.run = "saved", line[len("Saved in "):-1]
            elif line.startswith("Not saved in full"):
                section = "lost"
            elif line.startswith("  ") and section == "saved":
                self.saved.append(line.strip())
            elif line.startswith("  ") and section == "lost":
                name, _, why = line.strip().partition(": ")
                self.lost[name] = why
            elif line.startswith("Note: "):
                self.note = line[len("Note: "):]
        self.count = re.search(r"^collect: (?:(\d+) of (\d+) files saved|nothing saved); exit status (\d+)\.$",
                               self.text, re.M)

    def shown(self):
        return f"exit status {self.status}, said {self.text[-900:]!r}, stderr {self.stderr[-300:]!r}"


def whole(path, kind, expected_dir):
    """Whether the file at path is a whole file of its kind: the report the
    probe prints under Wine, or an about file that ends with its last line."""
    with open(path, "rb") as f:
        content = f.read()
    if kind == "about":
        return content.endswith(b"\r\n") and content.split(b"\r\n")[-2].startswith(b"collected: ")
    with open(os.path.join(expected_dir, f"{kind}-wine.txt"), "rb") as f:
        return content == f.read()


def kind_of(name):
    return name.rsplit("_", 1)[-1][:-len(".txt")]


def check_ending(checker, label, ending, expected_status, out, expected_dir, reasons=None):
    """The invariants of every run, and the exit status. reasons: {kind:
    words its reason must hold} of the files that must not be saved; every
    other file of the run must be."""
    checker.check(ending.status == expected_status, f"{label}: {ending.shown()}, expected exit status "
                                                    f"{expected_status}")
    saved, files, status = ending.count.groups() if ending.count else (None, None, None)
    if ending.count is None:
        checker.check(False, f"{label}: no last line 'collect: N of M files saved; exit status S.': "
                             f"{ending.shown()}")
    elif saved is None:
        checker.check(status == str(UNUSABLE) == str(ending.status) and not ending.saved and not ending.lost,
                      f"{label}: 'nothing saved', yet {ending.shown()}")
    else:
        checker.check((int(saved), int(files), int(status)) == (len(ending.saved), len(ending.saved) + len(ending.lost),
                                                                ending.status),
                      f"{label}: the last line {ending.count.group(0)!r} does not count what it listed")
    if expected_status == UNUSABLE:
        return
    runs = [name for name in os.listdir(out) if RUN_FOLDER.match(name)] if os.path.isdir(out) else []
    run = next((os.path.join(out, name) for name in runs if ending.run and ending.run.endswith("\\" + name)), None)
    if run is None:
        checker.check(False, f"{label}: saved in no run's folder of {runs}: {ending.shown()}")
        return
    names = sorted(os.listdir(run))
    checker.check(sorted(ending.saved + list(ending.lost)) == names,
                  f"{label}: it lists {ending.saved} as saved and {sorted(ending.lost)} as not; the folder holds "
                  f"{names}")
    for name in ending.saved:
        checker.check(whole(os.path.join(run, name), kind_of(name), expected_dir),
                      f"{label}: {name} is listed as saved, yet is not whole")
    reasons = reasons or {}
    for name in names:
        kind = kind_of(name)
        if kind in reasons:
            why = ending.lost.get(name, "")
            checker.check(name in ending.lost and reasons[kind] in why,
                          f"{label}: {name}: {'not listed as not saved' if name not in ending.lost else why!r}, "
                          f"expected a reason with {reasons[kind]!r}")
        else:
            checker.check(name in ending.saved, f"{label}: {name} is not saved: {ending.lost.get(name)!r}")


def folder_hashes(folder):
    """Every file under folder, by its path, with its content's hash."""
    found = {}
    for root, _, files in os.walk(folder):
        for name in files:
            with open(os.path.join(root, name), "rb") as f:
                found[os.path.join(root, name)] = hashlib.sha256(f.read()).hexdigest()
    return found


def install(build, folder):
    subprocess.run(["cmake", "--install", build, "--prefix", folder], check=True, stdout=subprocess.DEVNULL)
    return folder


def group_folders(checker, package, work, wine_run, expected_dir, _):
    # A folder it cannot make: the drive Q: is none of Wine's.
    ending = Ending(*run_collect(package, "Q:\\nowhere\\reports", wine_run))
    check_ending(checker, "into Q:\\nowhere\\reports", ending, UNUSABLE, None, expected_dir)
    checker.check("the folder Q:\\nowhere\\reports does not exist and cannot be made; nothing was run." in ending.text,
                  f"into Q:\\nowhere\\reports: {ending.shown()}")

    # Three runs into one folder: three folders of their own, the earlier
    # runs' files untouched, and varnek-compare shows them as one machine.
    out = os.path.join(work, "three")
    earlier: Dict[str, str] = {}
    for number in range(1, 4):
        ending = Ending(*run_collect(package, out, wine_run))
        check_ending(checker, f"run {number} into one folder", ending, SAVED, out, expected_dir)
        for path, digest in earlier.items():
            checker.check(folder_hashes(out).get(path) == digest, f"run {number} changed or removed {path}")
        earlier = folder_hashes(out)
    runs = sorted(os.listdir(out))
    checker.check(len(runs) == 3 and all(RUN_FOLDER.match(name) for name in runs) and len(earlier) == 12,
                  f"three runs left {runs}, {len(earlier)} files, expected three folders of four")
    status, stdout, stderr = run_compare(wine_run + [os.path.join(package, "varnek-compare.exe")], [windows_path(out)])
    try:
        tables = parse_text(stdout)
    except (ValueError, UnicodeDecodeError, IndexError) as error:
        checker.check(False, f"varnek-compare over the three runs printed no tables ({error}): {stderr[:300]!r}")
        tables = []
    checker.check(status == 0 and len(tables) == 3, f"varnek-compare over the three runs: exit status {status}, "
                                                   f"{len(tables)} tables")
    for table in tables:
        members = [member for head in table["heads"] for member in table["members"][head]]
        checker.check(len(table["heads"]) == 1 and len(members) == 3,
                      f"{table['title']}: {len(table['heads'])} columns of {members}, expected one of three")

    # A run whose name is taken (a run in the same second, another computer of
    # the same name): the names of the next minute are all taken but for _2.
    out = os.path.join(work, "taken")
    computer = read_about(next(os.path.join(root, name) for root, _, names in os.walk(os.path.join(work, "three"))
                               for name in names if name.endswith("_about.txt")))[0].get("computer", "")
    now = datetime.datetime.now(datetime.timezone.utc)
    taken = [(now + datetime.timedelta(seconds=second)).strftime("%Y%m%dT%H%M%SZ") for second in range(60)]
    for stamp in taken:
        os.makedirs(os.path.join(out, f"{computer}_{stamp}"))
        with open(os.path.join(out, f"{computer}_{stamp}", "earlier.txt"), "w") as f:
            f.write(stamp)
    before = folder_hashes(out)
    ending = Ending(*run_collect(package, out, wine_run))
    check_ending(checker, "into a folder whose run's name is taken", ending, SAVED, out, expected_dir)
    name = ending.run.rsplit("\\", 1)[-1] if ending.run else ""
    found = RUN_FOLDER.match(name)
    checker.check(found is not None and found.group("try") == "2" and found.group("stamp") in taken,
                  f"a taken name: the run saved into {name!r}, expected COMPUTER_STAMP_2")
    checker.check(ending.note is not None and ending.note.endswith(f"is taken, by an earlier run or by another "
                                                                   f"computer of this name: this run saves into {name}."),
                  f"a taken name: the run does not say so: {ending.shown()}")
    checker.check(all(folder_hashes(out).get(path) == digest for path, digest in before.items()),
                  "a taken name: the earlier folders changed")


@contextlib.contextmanager
def small_disk(work, size, read_only=False):
    """A tmpfs of size bytes (or read-only), mounted in work for the length of
    the block. Skips the test where none can be mounted."""
    if sys.platform == "win32" or os.geteuid() != 0:
        skip("a small disk is a tmpfs mount, which needs root (CI runs as root)")
    where = tempfile.mkdtemp(dir=work)
    options = f"size={size}" + (",ro" if read_only else "")
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", where], capture_output=True, text=True,
                          check=False)
    if done.returncode != 0:
        skip(f"no tmpfs can be mounted here: {done.stderr.strip()}")
    try:
        yield where
    finally:
        if subprocess.run(["umount", where], capture_output=True, check=False).returncode != 0:
            subprocess.run(["umount", "-l", where], check=False)


def fill(folder):
    """Fills the disk of folder to its last byte."""
    with open(os.path.join(folder, "filler"), "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"\0" * 1024)
                f.flush()
        except OSError:
            pass


def group_disks(checker, package, work, wine_run, expected_dir, _):
    with small_disk(work, 8192) as disk:
        fill(disk)
        out = os.path.join(disk, "reports")
        ending = Ending(*run_collect(package, out, wine_run))
        check_ending(checker, "into a full folder", ending, UNUSABLE, out, expected_dir)
        checker.check("nothing can be written in" in ending.text and "nothing was run." in ending.text,
                      f"into a full folder: {ending.shown()}")
        left = [os.path.join(root, name) for root, _, names in os.walk(out) for name in names]
        checker.check(not left and os.listdir(out) == [], f"into a full folder: it left {os.listdir(out)}, {left}")

    # Three pages: room for the check's file, then for varnek1's report (two
    # pages) and varnek2's (one), and no more: the disk fills during the run.
    with small_disk(work, 3 * 4096) as disk:
        out = os.path.join(disk, "reports")
        ending = Ending(*run_collect(package, out, wine_run))
        check_ending(checker, "into a folder that fills", ending, NOT_SAVED, out, expected_dir,
                     {"varnek2w": "varnek2w could not write its report in full, exit status 74; the file holds 0 of "
                                  "the 27 lines of a whole report",
                      "about": "varnek-facts could not write its lines in full, exit status 74"})

    with small_disk(work, 8192, read_only=True) as disk:
        before = os.listdir(disk)
        ending = Ending(*run_collect(package, disk, wine_run))
        check_ending(checker, "into a read-only folder", ending, UNUSABLE, disk, expected_dir)
        checker.check("nothing can be written in" in ending.text and os.listdir(disk) == before,
                      f"into a read-only folder: {ending.shown()}; it holds {os.listdir(disk)}")


def group_programs(checker, package, work, wine_run, expected_dir, build):
    # The package with one program replaced (None: removed), the double's
    # script, and the reason each file not saved must give.
    bin_dir = os.path.join(build, "bin")
    cases: List[Tuple[str, Dict[str, Optional[str]], str, Dict[str, str]]] = [
        ("a probe that ends otherwise", {"varnek2.exe": "double-varnek2.exe"}, "1: other=abrt",
         {"varnek2": "varnek2 ended with exit status 3; the file holds"}),
        ("a probe that writes too little", {"varnek2w.exe": "test-report.exe"}, "",
         {"varnek2w": "the file holds 0 of the 27 lines of a whole report"}),
        ("a probe that is missing", {"varnek1.exe": None}, "",
         {"varnek1": "the file holds 0 of the 136 lines of a whole report"}),
    ]
    for number, (label, replaced, script, reasons) in enumerate(cases):
        copy = os.path.join(work, f"package-{number}")
        shutil.copytree(package, copy)
        for name, other in replaced.items():
            os.remove(os.path.join(copy, name))
            if other:
                shutil.copy(os.path.join(bin_dir, other), os.path.join(copy, name))
        out = os.path.join(work, f"out-{number}")
        ending = Ending(*run_collect(copy, out, wine_run, env=dict(os.environ, VARNEK_DOUBLE_SCRIPT=script)))
        check_ending(checker, label, ending, NOT_SAVED, out, expected_dir, reasons)


def group_waits(checker, package, work, wine_run, expected_dir, build):
    """Explorer runs a .cmd file it opens as cmd.exe /c ""FILE" ", in a window
    of its own that closes at the end: collect.cmd waits for a key there. A
    console (cmd started by Explorer, the command typed in it) and a tool (a
    cmd /c of another program's) never wait."""
    explorer = os.path.join(work, "explorer", "explorer.exe")
    os.makedirs(os.path.dirname(explorer))
    shutil.copy(os.path.join(build, "bin", "windows-explorer.exe"), explorer)
    collect = windows_path(os.path.join(package, "collect.cmd"))
    reports = os.path.join(package, "reports")  # where a double-click saves
    cases = [
        # how it is started, the command line, what stdin gives, whether it waits
        ("double-clicked", [explorer, f'C:\\windows\\system32\\cmd.exe /c ""{collect}" "'], None, True),
        ("typed in a console", [explorer, "C:\\windows\\system32\\cmd.exe"],
         f"{collect} {windows_path(reports)}\r\nexit\r\n".encode(), False),
        # Windows' cmd gives a tool's cmd /c as %CMDCMDLINE%, as Explorer's
        ("run by a tool", ["cmd", "/c", collect, windows_path(reports)], None, False),
    ]
    for label, command, typed, waits in cases:
        env = dict(os.environ)
        if label == "run by a tool":
            env["CMDCMDLINE"] = f"cmd /c {collect} {windows_path(reports)}"
        process = subprocess.Popen(wine_run + command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=env)
        assert process.stdin is not None and process.stdout is not None
        if typed is not None:  # the console ends when what is typed does
            process.stdin.write(typed)
            process.stdin.close()
            process.stdin = None
        said = b""
        while b"files saved; exit status" not in said:
            chunk = os.read(process.stdout.fileno(), 4096)
            if not chunk:
                break
            said += chunk
        # Nothing is typed (but in the console): a run that waits for a key
        # has not ended seconds after its last line.
        try:
            process.wait(timeout=5)
            ended = True
        except subprocess.TimeoutExpired:
            ended = False
        checker.check(ended != waits, f"{label}: it {'ended without waiting' if ended else 'waits'} for a key: "
                                      f"{said[-300:]!r}")
        stdout, stderr = process.communicate(None if process.stdin is None else b"\r\n", timeout=120)
        said += stdout
        mark_start_failures(wine_run + command, stderr, said)
        checker.check((b"Press any key" in said) == waits,
                      f"{label}: {'no' if waits else 'a'} pause prompt: {said[-300:]!r}")
        checker.check(process.returncode == SAVED, f"{label}: exit status {process.returncode}, "
                                                   f"stderr {stderr[-300:]!r}")


GROUPS = {"folders": group_folders, "disks": group_disks, "programs": group_programs, "waits": group_waits}

(group, build_dir, tag, expected), wine_command = split_command(sys.argv[1:])
run_checker = Checker(f"collect.cmd {group}")
with tempfile.TemporaryDirectory() as scratch:
    installed = install(build_dir, os.path.join(scratch, "package"))
    GROUPS[group](run_checker, installed, scratch, wine_command, expected, build_dir)
run_checker.finish()
