"""The build's ZIP itself, made with cpack as the package step makes it (its
programs stripped), run as a user runs it: collect_zips.py unpacks it, runs
its collect.cmd under this build's Wine and its own varnek-compare.exe over
the reports.

usage: check_zip_collect.py BUILD_DIR -- WINE_RUN"""
import glob
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from harness import split_command  # noqa: E402

(build,), wine_run = split_command(sys.argv[1:])
with tempfile.TemporaryDirectory() as work:
    subprocess.run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", work],
                   check=True, stdout=subprocess.DEVNULL)
    zips = glob.glob(os.path.join(work, "*.zip"))
    if len(zips) != 1:
        sys.exit(f"FAIL cpack made {zips}, expected one ZIP")
    done = subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "collect_zips.py"),
                           os.path.join(work, "out"), zips[0]] + wine_run, check=False)
    sys.exit(done.returncode)
