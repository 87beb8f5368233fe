"""Type-checks, for Windows' Python, every Python file of ours that runs on
Windows: the test drivers that a Windows build's tests run and their helpers,
the scripts of the Windows workflow, what the build runs and what a ZIP
holds. Every Python file of the checkout is checked unless NOT_ON_WINDOWS
names it, with the reason it never runs there.

mypy checks each file twice, with --check-untyped-defs, as for Windows'
Python (--platform win32) and as for Linux's; what it finds for Windows alone
fails the check: a module, a name or an attribute that Windows' Python lacks
(resource, signal.SIGBUS, os.killpg, pty.openpty), code behind a check that
mypy cannot read. What it finds on both is a matter of typing, not of
Windows, and is not this check's. Code that needs POSIX goes behind
`if sys.platform != "win32":` (or returns or skips first where
sys.platform == "win32"), which mypy understands; an os.name test is
refused here, since mypy reads past it.

usage: check-python.py [--root DIR] [--self-check]
  --root DIR    check the Python files of DIR (by default this checkout)
  --self-check  also plant, in a copy of the files, a name Windows lacks
                (signal.SIGBUS, the fault once found in tests/double_varnek1.py)
                and an os.name test, and fail unless each is refused
Exit status: 0 nothing for Windows alone, 1 something, 2 mypy is missing."""
import argparse
import fnmatch
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))

# Python of ours that never runs on Windows, and why.
NOT_ON_WINDOWS = {
    ".ci/check-no32bit.py": "CI here: compares two builds' results on this host",
    ".ci/test-summary.py": "CI here: the summary at the end of .ci/run",
    "bench/*.py": "the benchmark: valgrind, strace and /usr/bin/time",
    "cmake/find-wine.py": "finds Wine for a cross build, on a POSIX host",
    "cmake/wine-loader-check.py": "tries Wine's loader for a cross build, on a POSIX host",
    "tests/check_find_wine.py": "registered on POSIX hosts only (Wine's layouts)",
    "tests/check_guard.py": "registered on POSIX hosts only (the guard's signals)",
    "tests/memcheck.py": "registered on POSIX hosts only (valgrind)",
    "tools/mutate.py": "the mutation round: rebuilds and runs the suites of this host",
    "tools/windows-ci/check-jobs.py": "CI here: runs the workflow's scripts under Wine, reads /proc",
    "tools/windows-ci/check-python.py": "CI here: this check, whose words name what it refuses",
}
SKIPPED_FOLDERS = {".git", "build", "node_modules", "__pycache__"}
# Folders whose modules the checked files import by adding them to sys.path.
SEARCH_PATH = ["tests", "tests/windows", "compare/tests", ".ci", "tools/windows-ci"]
ERROR = re.compile(r"^(?P<path>[^:\n]+\.py):(?P<line>\d+): error: (?P<message>.*)$", re.M)
OS_NAME = re.compile(r"\bos\.name\b")


def python_files(root):
    found = []
    for folder, folders, files in os.walk(root):
        folders[:] = sorted(name for name in folders if name not in SKIPPED_FOLDERS)
        found += [os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                  for name in sorted(files) if name.endswith(".py")]
    return found


def not_on_windows(path):
    return next((why for pattern, why in NOT_ON_WINDOWS.items() if fnmatch.fnmatch(path, pattern)), None)


def mypy_command():
    """mypy as installed: its own command (Debian's serves Debian's Python,
    which may not be the first python3 on PATH), or this Python's module."""
    found = shutil.which("mypy")
    if found:
        return [found]
    if subprocess.run([sys.executable, "-m", "mypy", "--version"], capture_output=True,
                      check=False).returncode == 0:
        return [sys.executable, "-m", "mypy"]
    return None


def mypy_errors(root, files, platform):
    """{(path, line, message)} that mypy finds in files (paths relative to
    root) for the platform. Files of one folder are checked together; folders
    apart, since two of them may hold modules of the same name."""
    errors = set()
    folders = {}
    for path in files:
        folders.setdefault(os.path.dirname(path), []).append(path)
    env = dict(os.environ, MYPYPATH=os.pathsep.join(os.path.join(root, folder) for folder in SEARCH_PATH))
    for folder, paths in sorted(folders.items()):
        done = subprocess.run(mypy_command() + ["--platform", platform, "--check-untyped-defs",
                               "--no-error-summary", "--show-error-codes", "--follow-imports=silent",
                               "--cache-dir", os.path.join(ROOT, "build", "mypy-cache", platform)] + paths,
                              cwd=root, env=env, capture_output=True, text=True, check=False)
        if done.returncode not in (0, 1) or (done.returncode == 1 and not ERROR.search(done.stdout)):
            sys.exit(f"check-python: mypy failed on {folder or '.'}: {(done.stdout + done.stderr).strip()}")
        errors |= {(m["path"].replace(os.sep, "/"), int(m["line"]), m["message"])
                   for m in ERROR.finditer(done.stdout)}
    return errors


def check(root, folder=None):
    """Whatever keeps the checked files of root (of its folder alone, where
    given) from running under Windows' Python, as lines; the number of files
    checked."""
    files = [path for path in python_files(root) if not not_on_windows(path)
             and (folder is None or os.path.dirname(path) == folder)]
    stale = [pattern for pattern in NOT_ON_WINDOWS
             if not any(fnmatch.fnmatch(path, pattern) for path in python_files(root))]
    problems = [f"{pattern}: named in NOT_ON_WINDOWS, but no such file" for pattern in stale]
    for path in files:
        with open(os.path.join(root, path), encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                if OS_NAME.search(line.split("#", 1)[0]):
                    problems.append(f"{path}:{number}: os.name: test sys.platform, which type checkers read")
    windows = mypy_errors(root, files, "win32")
    linux = mypy_errors(root, files, "linux")
    problems += [f"{path}:{line}: {message}" for path, line, message in sorted(windows - linux)]
    return problems, len(files)


# The faults the self-check plants in a copy: file, text replaced, its
# replacement, words that the check must say of it.
PLANTED = [
    ("tests/double_varnek1.py", 'if sys.platform == "win32":\n    DEATHS: list = []\nelse:\n    DEATHS = [',
     "DEATHS = [\n    ('bus', signal.SIGBUS),\n]\nif False:\n    DEATHS = [", 'Module has no attribute "SIGBUS"'),
    ("tools/windows-ci/probe.py", 'if sys.platform == "win32":\n                subprocess.run(["taskkill"',
     'if os.name == "nt":\n                subprocess.run(["taskkill"', "os.name: test sys.platform"),
]


def self_check(root):
    """Each planted fault, in a copy of root's Python files, must be refused."""
    problems = []
    for path, old, new, words in PLANTED:
        with tempfile.TemporaryDirectory() as copy:
            for name in python_files(root):
                os.makedirs(os.path.dirname(os.path.join(copy, name)), exist_ok=True)
                shutil.copy(os.path.join(root, name), os.path.join(copy, name))
            with open(os.path.join(copy, path), encoding="utf-8") as f:
                text = f.read()
            if text.count(old) != 1:
                problems.append(f"self-check: {path} no longer holds the text the fault replaces: mend PLANTED")
                continue
            with open(os.path.join(copy, path), "w", encoding="utf-8") as f:
                f.write(text.replace(old, new))
            # The planted file's folder alone: the others are as checked above.
            found, _ = check(copy, os.path.dirname(path))
            if not any(words in line and line.startswith(path) for line in found):
                problems.append(f"self-check: {path} with {new.splitlines()[0]!r} planted was not refused "
                                f"for {words!r}; found {found}")
            else:
                print(f"ok the fault planted in a copy of {path} is refused: {words}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=ROOT)
    parser.add_argument("--self-check", action="store_true")
    options = parser.parse_args()
    if mypy_command() is None:
        print("check-python: no mypy here (Debian's package mypy)", file=sys.stderr)
        sys.exit(2)
    problems, count = check(options.root)
    for problem in problems:
        print(f"FAIL {problem}", file=sys.stderr)
    if not problems:
        print(f"ok {count} Python files type-checked for Windows' Python: nothing that it lacks")
    if options.self_check:
        failed = self_check(options.root)
        for problem in failed:
            print(f"FAIL {problem}", file=sys.stderr)
        problems += failed
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
