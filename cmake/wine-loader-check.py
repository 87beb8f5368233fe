"""Tells whether Wine's loader starts on this host, and if not, why, in one
line on standard output: "starts: wine-8.0 (...)" or "does not start: REASON".

The loader is executed directly, never through a shell: where the kernel
refuses a program (a host without 32-bit execution refuses Wine's 32-bit
loader with ENOEXEC), a shell would try the file as a script instead and
blur the reason.

usage: wine-loader-check.py LOADER BITS"""
import errno
import subprocess
import sys

loader, bits = sys.argv[1], sys.argv[2]
try:
    done = subprocess.run([loader, "--version"], stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=60, check=False)
except OSError as error:
    if error.errno == errno.ENOEXEC:
        print(f"does not start: this host cannot execute {bits}-bit programs")
    elif error.errno == errno.ENOENT:
        # The file is there: what is missing is the interpreter it names.
        print(f"does not start: {loader} cannot be started here "
              f"(its {bits}-bit system libraries are not installed)")
    else:
        print(f"does not start: {loader} cannot be started here ({error.strerror})")
    sys.exit(0)
except subprocess.TimeoutExpired:
    print(f"does not start: {loader} --version did not answer within 60 s")
    sys.exit(0)
version = done.stdout.decode("utf-8", "replace").strip()
if done.returncode != 0 or not version.startswith("wine"):
    print(f"does not start: {loader} --version ended with status {done.returncode}")
else:
    print(f"starts: {version}")
