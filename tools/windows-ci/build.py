"""Builds, tests and packs each preset given, in order (configure, build,
ctest, cpack), as .ci/run does (.ci/preset.py: warnings are errors, and a
failed test runs once more only where it shows Wine's own signature), and
names the ZIP each made in build/PRESET/package/. Stops at the first that fails.

A preset this checkout does not have is reported as skipped, with that
reason, so that a job may name a preset that another branch is bringing.
Order matters where one build's tests use another's: mingw-clang compares its
reports with those of the mingw-gcc build, which must come first.

usage: build.py PRESET...
Exit status: 0 every preset passed or was skipped, 1 one failed, 2 bad use."""
import glob
import os
import re
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def workflow_presets():
    listed = subprocess.run(["cmake", "--list-presets=workflow"], cwd=ROOT, capture_output=True,
                            text=True, check=True).stdout
    return re.findall(r'^\s+"([^"]+)"', listed, re.MULTILINE)


def main():
    presets = sys.argv[1:]
    if not presets or any(preset.startswith("-") for preset in presets):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    known = workflow_presets()
    for preset in presets:
        if preset not in known:
            reason = f"this checkout has no workflow preset {preset}"
            print(f"== {preset}: skipped: {reason}", flush=True)
            if os.environ.get("GITHUB_ACTIONS"):
                print(f"::warning::{preset} skipped: {reason}", flush=True)
            continue
        print(f"== .ci/preset.py {preset}", flush=True)
        if subprocess.run([sys.executable, os.path.join(ROOT, ".ci", "preset.py"), preset], cwd=ROOT,
                          check=False).returncode:
            print(f"== {preset}: FAILED", file=sys.stderr)
            sys.exit(1)
        zips = glob.glob(os.path.join(ROOT, "build", preset, "package", "*.zip"))
        if len(zips) != 1:
            print(f"== {preset}: FAILED: {len(zips)} ZIPs in build/{preset}/package, expected one",
                  file=sys.stderr)
            sys.exit(1)
        print(f"== {preset}: {os.path.relpath(zips[0], ROOT)}", flush=True)


main()
