"""Runs a program the way the report tests need: standard output to a file or
a pipe, stderr captured, and the first difference to an expected report shown
readably. Also the one home of what a test tells ctest and CI: how it says it
was skipped (SKIPPED, SKIPPED_SAYS; `harness.py skip REASON` from CMake) and
the mark of Wine's own failure signature (WINE_SIGNATURE).

Runs under Windows' Python too: what needs POSIX is behind sys.platform
checks, and a test that needs it skips on Windows, saying why."""
import os
import re
import signal
import subprocess
import sys
import tempfile
from typing import NoReturn

if sys.platform == "win32":
    _no_core_files = None  # Windows writes no core files
else:
    def _no_core_files():
        """Runs in the child before the program: runs that end by a signal must
        leave no core file behind."""
        import resource
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


# How a test tells ctest it was skipped: this exit status (the tests'
# SKIP_RETURN_CODE, which cmake/VarnekTest.cmake reads from this line), after
# a line that begins with SKIPPED_SAYS and gives the reason, which CI's summary
# shows (.ci/test_results.py).
SKIPPED = 77
SKIPPED_SAYS = "skipped: "


def skip(reason) -> NoReturn:
    """Ends a test that cannot run on this host: ctest reports it skipped, with the reason."""
    print(f"{SKIPPED_SAYS}{reason}", flush=True)
    sys.exit(SKIPPED)


def require_pty():
    """Skips the test where this host gives no pseudo-terminals."""
    if sys.platform == "win32":
        skip("Windows has no pseudo-terminals")
    import pty
    try:
        master, slave = pty.openpty()
    except OSError as error:
        skip(f"this host has no pseudo-terminals ({error.strerror or error})")
    os.close(master)
    os.close(slave)


# What Wine itself writes about a process on that process's standard error:
# its own messages ("wine: Unhandled page fault ... starting debugger...",
# which Wine 10 writes even with WINEDEBUG=-all), its debug channels' lines
# ("0024:fixme:ntdll:init_cpu_info ...", "err:module:...", "warn:..."), and
# the XDG_RUNTIME_DIR complaint of Wine 10 where that variable is unset, as in
# CI. A real Windows writes none of them: they are the platform's words, not
# the program's, and this is the one place that sets them aside. Every other
# line still counts as the program's, on every runtime.
WINE_LINE = re.compile(rb"^(?:wine: |wine client error:"
                       rb"|(?:[0-9a-f]{4,8}:){0,2}(?:fixme|err|warn|trace):[\w-]*:"
                       rb"|error: XDG_RUNTIME_DIR is invalid or not set in the environment\.)")


def under_wine(command):
    """Whether command runs its program through a build's Wine wrapper (wine/run)."""
    first = os.path.normpath(str(command[0])) if command else ""
    return os.path.basename(first) == "run" and os.path.basename(os.path.dirname(first)) == "wine"


def program_stderr(command, err):
    """What a program itself wrote on stderr: err, less Wine's own lines where
    the program ran under Wine (kept in WINE_SAID, to be shown on failure)."""
    if not under_wine(command):
        return err
    kept, set_aside = [], []
    for line in err.splitlines(keepends=True):
        (set_aside if WINE_LINE.match(line) else kept).append(line)
    WINE_SAID.extend(set_aside)
    return b"".join(kept)


WINE_SAID: list = []  # Wine's own lines, set aside from the programs' stderr in this test

# A failure with Wine's own signature: under load Wine now and then ends a
# program at once, before it runs, with a non-zero status and nothing at all
# on stdout or stderr. Each such end is marked in the test's output by a line
# that begins with this word, so that CI can tell such a failure from the
# program's own and run that test once more (.ci/preset.py, through
# .ci/test_results.py); a real Windows never shows it.
WINE_SIGNATURE = "wine-signature:"


# Its other failure under load: its cmd cannot start a program that is there
# ("Can't recognize '"Z:\\...\\varnek2w.exe" ' as an internal or external
# command", exit status 9009), which Windows' cmd says only of a program that
# is not. A test that runs cmd under Wine marks each such line with the same
# word.
CMD_CANNOT_START = re.compile(rb"^(?:Can't recognize '(?P<wine>[^\r\n]*?)'|'(?P<windows>[^\r\n]*?)' is not "
                              rb"recognized) as an internal or external command", re.M)


# And its loader now and then cannot start the program it was given, cmd
# itself among them, and says so through its start.exe ("ShellExecuteEx
# failed: Internal error"); cmd and our programs never say this.
WINE_CANNOT_START = re.compile(rb"\AApplication could not be started, or no application associated with the "
                               rb"specified file\.\r?\nShellExecuteEx failed: (?P<why>[^\r\n]*)")


def mark_start_failures(command, err, out=b""):
    """Marks Wine's signature for each program that cmd, run by command under
    Wine, said it could not start although it is there (on the drive Z:, which
    maps /), and where Wine could not start command's program at all."""
    if not under_wine(command):
        return
    for said in (out, err):
        found = WINE_CANNOT_START.match(said)
        if found:
            print(f"{WINE_SIGNATURE} Wine could not start {command[1]}: "
                  f"ShellExecuteEx failed: {found.group('why').decode('latin-1')}")
    for found in CMD_CANNOT_START.finditer(err):
        name = (found.group("wine") or found.group("windows")).decode("latin-1").strip().strip('"')
        if re.match(r"[Zz]:\\", name) and os.path.isfile(name[2:].replace("\\", "/")):
            print(f"{WINE_SIGNATURE} cmd could not start {name}, which is there")


def _finished(command, status, out, err):
    """The runners' common end: Wine's lines set aside, Wine's signature marked."""
    if under_wine(command) and status != 0 and not out and not err:
        print(f"{WINE_SIGNATURE} {os.path.basename(str(command[-1]))} ended with status {status} "
              f"and wrote nothing at all")
    return status, out, program_stderr(command, err)


def run_to_file(command, env=None, cwd=None):
    """Runs command with stdout to a regular file. Returns (status, stdout, stderr)."""
    with tempfile.TemporaryFile() as out:
        done = subprocess.run(command, stdout=out, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                              env=env, cwd=cwd, preexec_fn=_no_core_files, check=False)
        out.seek(0)
        return _finished(command, done.returncode, out.read(), done.stderr)


def run_to_pipe(command, env=None, cwd=None):
    """Runs command with stdout to a pipe. Returns (status, stdout, stderr)."""
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                          env=env, cwd=cwd, preexec_fn=_no_core_files, check=False)
    return _finished(command, done.returncode, done.stdout, done.stderr)


def first_difference(actual, expected):
    """A readable account of where two byte strings part, or None when equal."""
    if actual == expected:
        return None
    at = next((i for i, (a, b) in enumerate(zip(actual, expected)) if a != b),
              min(len(actual), len(expected)))
    line = expected[:at].count(b"\n") + 1
    return (f"differs at byte {at} (line {line}): "
            f"got {actual[at:at + 40]!r}, expected {expected[at:at + 40]!r}; "
            f"lengths {len(actual)} and {len(expected)}")


class Checker:
    """Collects failures so one run reports all of them."""

    def __init__(self, name):
        self.name = name
        self.failures = []

    def check(self, condition, message):
        if not condition:
            self.failures.append(message)

    def lines(self, actual, expected, what):
        """Compares two lists of text lines, showing the first that differs."""
        for number, (got, wanted) in enumerate(zip(actual, expected), 1):
            if got != wanted:
                self.failures.append(f"{what}: line {number} is {got!r}, expected {wanted!r}")
                return
        if len(actual) != len(expected):
            self.failures.append(f"{what}: {len(actual)} lines, expected {len(expected)}; "
                                 f"first extra or missing: "
                                 f"{(actual[len(expected):] or expected[len(actual):])[0]!r}")

    def same(self, actual, expected, what):
        difference = first_difference(actual, expected)
        if difference:
            self.failures.append(f"{what}: {difference}")

    def finish(self):
        for failure in self.failures:
            print(f"FAIL {self.name}: {failure}", file=sys.stderr)
        if self.failures and WINE_SAID:
            print(f"(Wine's own lines, set aside from the programs' stderr: {b''.join(WINE_SAID)[:600]!r})",
                  file=sys.stderr)
        if not self.failures:
            print(f"ok {self.name}")
        sys.exit(1 if self.failures else 0)


def split_command(argv):
    """Splits 'options -- command...' into (options, command)."""
    if "--" not in argv:
        sys.exit("usage: ... -- command [args]")
    at = argv.index("--")
    return argv[:at], argv[at + 1:]


def temporary_path(suffix=""):
    handle, path = tempfile.mkstemp(suffix=suffix)
    os.close(handle)
    return path


def _run_logged(command, runner, log_variable, variables):
    """Runs command in a directory of its own with the environment variables
    given and log_variable naming a log file there. Returns (status, stdout,
    stderr, log) where log is the list of the log's lines."""
    with tempfile.TemporaryDirectory() as directory:
        env = dict(os.environ, **variables)
        env[log_variable] = "run.log"
        command = [os.path.abspath(part) if os.path.exists(part) else part for part in command]
        status, out, err = runner(command, env=env, cwd=directory)
        try:
            with open(os.path.join(directory, "run.log"), "rb") as f:
                log = f.read().decode("latin-1").splitlines()
        except FileNotFoundError:
            log = []
    return status, out, err, log


def run_double(command, script, runner=run_to_file):
    """Runs a probe built against the scripted test double with the script
    given. Returns (status, stdout, stderr, the double's log lines)."""
    return _run_logged(command, runner, "VARNEK_DOUBLE_LOG", {"VARNEK_DOUBLE_SCRIPT": script})


def run_recorded(command, runner=run_to_file, script=""):
    """Runs a program linked with the write recorder (runtime/write-recorder-posix.cc),
    its writes to stdout going as script says. Returns (status, stdout, stderr,
    the recorder's log lines)."""
    return _run_logged(command, runner, "VARNEK_WRITE_LOG", {"VARNEK_WRITE_SCRIPT": script})


def run_to_pty(command, env=None, cwd=None):
    """Runs command with stdout to a pseudo-terminal in raw mode, so the bytes
    read are the bytes written. Returns (status, stdout, stderr)."""
    if sys.platform == "win32":
        skip("Windows has no pseudo-terminals")
    import pty
    import tty
    master, slave = pty.openpty()
    tty.setraw(slave)
    with tempfile.TemporaryFile() as err:
        process = subprocess.Popen(command, stdout=slave, stderr=err, stdin=subprocess.DEVNULL,
                                   env=env, cwd=cwd, preexec_fn=_no_core_files)
        os.close(slave)
        out = b""
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # EIO once the program's end closed the terminal
                break
            if not chunk:
                break
            out += chunk
        os.close(master)
        status = process.wait()
        err.seek(0)
        return _finished(command, status, out, err.read())


def run_to_no_reader(command, env=None, cwd=None):
    """Runs command with stdout to a pipe whose reading end is closed."""
    reader, writer = os.pipe()
    os.close(reader)
    try:
        done = subprocess.run(command, stdout=writer, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                              env=env, cwd=cwd, preexec_fn=_no_core_files, check=False)
    finally:
        os.close(writer)
    return _finished(command, done.returncode, b"", done.stderr)


PIPE_PAGE = 4096  # the smallest pipe Linux makes (F_SETPIPE_SZ rounds up to a page)


def run_to_closing_reader(command, keep=512, env=None, cwd=None):
    """Runs command with stdout to a pipe whose reader reads the first keep
    bytes, then closes it, as `varnek1 | more` does when more is quit after
    its first screen. The pipe holds one page, so a program that writes more
    than a page and keep bytes cannot have written all of it before the reader
    is gone. Returns (status, the bytes read, stderr), or skips the test where
    the host cannot make a pipe that small."""
    if sys.platform != "linux":
        skip("a pipe of one page needs Linux's F_SETPIPE_SZ")
    import fcntl
    reader, writer = os.pipe()
    try:
        fcntl.fcntl(writer, getattr(fcntl, "F_SETPIPE_SZ", 1031), PIPE_PAGE)
    except OSError as error:
        os.close(reader)
        os.close(writer)
        skip(f"this host cannot make a pipe of one page ({error.strerror or error})")
    with tempfile.TemporaryFile() as err:
        try:
            process = subprocess.Popen(command, stdout=writer, stderr=err, stdin=subprocess.DEVNULL,
                                       env=env, cwd=cwd, preexec_fn=_no_core_files)
        finally:
            os.close(writer)
        read = b""
        while len(read) < keep:
            chunk = os.read(reader, keep - len(read))
            if not chunk:
                break
            read += chunk
        os.close(reader)
        status = process.wait()
        err.seek(0)
        return _finished(command, status, read, err.read())


def run_to_full_disk(command, env=None, cwd=None):
    """Runs command with stdout to /dev/full: every write fails with ENOSPC."""
    if sys.platform == "win32":
        skip("Windows has no /dev/full")
    with open("/dev/full", "wb") as full:
        done = subprocess.run(command, stdout=full, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                              env=env, cwd=cwd, preexec_fn=_no_core_files, check=False)
    return _finished(command, done.returncode, b"", done.stderr)


def run_stdout_closed(command, env=None, cwd=None):
    """Runs command with its standard output closed."""
    if sys.platform == "win32":
        skip("a program is started with its standard output closed on POSIX hosts only")

    def close_stdout():
        _no_core_files()
        os.close(1)
    done = subprocess.run(command, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                          env=env, cwd=cwd, preexec_fn=close_stdout, check=False)
    return _finished(command, done.returncode, b"", done.stderr)


def whole_buffers(length):
    """The sizes of the writes that carry length bytes through a 512-byte
    buffer: 512 each but the last."""
    return [512] * (length // 512) + ([length % 512] if length % 512 else [])


def crlf(lines):
    """The report text of a list of lines (bytes or str), each ended by CR LF."""
    return b"".join((line if isinstance(line, bytes) else line.encode("latin-1")) + b"\r\n"
                    for line in lines)


def status_text(status):
    """A process's end as words: 'exit 0', 'signal SIGSEGV'."""
    if status < 0:
        try:
            return f"signal {signal.Signals(-status).name}"
        except ValueError:
            return f"signal {-status}"
    return f"exit {status}"


def lost_after(report, printed):
    """What a file holds when the run dies after the report's first 'printed'
    bytes: only the whole 512-byte buffers written before."""
    return report[:printed - printed % 512]


if __name__ == "__main__":
    # harness.py skip REASON: a test that cannot run on this host at all (cmake/VarnekTest.cmake).
    if len(sys.argv) != 3 or sys.argv[1] != "skip":
        sys.exit("usage: harness.py skip REASON")
    skip(sys.argv[2])
