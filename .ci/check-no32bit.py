"""Tests the detection of hosts that cannot execute 32-bit programs: the x86
build made as usual and the same build made as on such a host (the preset
mingw-gcc-x86-no32bit, whose 32-bit loader is a file no kernel executes)
must differ only in that the tests that run a program are skipped, with the
reason in words. Everything else stays: the same tests, the same programs
built, the same package, and the tests that run no program (the program
files, the package) pass in both.

Where this host can run 32-bit programs, the usual build must skip no test
for that reason; where it cannot, both builds skip the same tests.

usage: check-no32bit.py USUAL_BUILD_DIR NO32BIT_BUILD_DIR"""
import os
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_results import cache_value, read_results  # noqa: E402

REASON = "this host cannot execute 32-bit programs"
RUN_NO_PROGRAM = ["windows.varnek1.exe", "windows.varnek2.exe", "windows.varnek2w.exe",
                  "windows.every-exe", "windows.package"]


def cannot_run(build):
    """Why the build's programs do not run here, as its configure found."""
    return cache_value(build, "VARNEK_CANNOT_RUN")


def package_contents(build):
    folder = os.path.join(build, "package")
    zips = sorted(name for name in os.listdir(folder) if name.endswith(".zip"))
    return {name: sorted(zipfile.ZipFile(os.path.join(folder, name)).namelist()) for name in zips}


def main():
    usual, no32bit = sys.argv[1], sys.argv[2]
    failures = []
    before = read_results(os.path.join(usual, "test-results.xml"))
    after = read_results(os.path.join(no32bit, "test-results.xml"))
    if sorted(before) != sorted(after):
        failures.append(f"the tests differ: {sorted(set(before) ^ set(after))}")
    for name, results in ((usual, before), (no32bit, after)):
        failed = sorted(test for test, (status, _) in results.items() if status == "failed")
        if failed:
            failures.append(f"{name}: failed: {failed}")

    if cannot_run(no32bit) != REASON:
        failures.append(f"{no32bit} was configured as {cannot_run(no32bit)!r}, expected {REASON!r}")
    host_cannot = cannot_run(usual)
    newly_skipped = []
    for test in sorted(set(before) & set(after)):
        if before[test] == after[test]:
            continue
        if before[test][0] == "passed" and after[test] == ("skipped", REASON):
            newly_skipped.append(test)
        else:
            failures.append(f"{test}: {before[test]} as usual, {after[test]} without 32-bit execution")
    if host_cannot:
        print(f"this host's x86 build is already configured as unable: {host_cannot}")
        if newly_skipped:
            failures.append(f"skipped only when assumed unable: {newly_skipped}")
    else:
        skipped_as_usual = sorted(test for test, result in before.items() if result == ("skipped", REASON))
        if skipped_as_usual:
            failures.append(f"skipped for {REASON!r} on a host that runs them: {skipped_as_usual}")
        if not newly_skipped:
            failures.append("no test was skipped as on a host without 32-bit execution")
    for test in RUN_NO_PROGRAM:
        if before.get(test, ("missing",))[0] != "passed" or after.get(test, ("missing",))[0] != "passed":
            failures.append(f"{test}: {before.get(test)} as usual, {after.get(test)} without 32-bit "
                            "execution; it runs no program and must pass in both")

    programs = [sorted(name for name in os.listdir(os.path.join(build, "bin")) if name.endswith(".exe"))
                for build in (usual, no32bit)]
    if programs[0] != programs[1]:
        failures.append(f"different programs built: {programs[0]} and {programs[1]}")
    if package_contents(usual) != package_contents(no32bit) or not package_contents(no32bit):
        failures.append(f"different packages: {package_contents(usual)} and {package_contents(no32bit)}")

    for failure in failures:
        print(f"FAIL no-32-bit detection: {failure}", file=sys.stderr)
    if failures:
        sys.exit(1)
    print(f"ok no-32-bit detection: {len(newly_skipped)} tests that run programs skipped for {REASON!r}; "
          f"{len(RUN_NO_PROGRAM)} that run none passed in both; the same {len(programs[1])} programs "
          f"and the same package; nothing else changed")


main()
