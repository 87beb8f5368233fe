"""Reading what a build left: what ctest wrote of a test run in its JUnit file,
and the values of its CMake cache. The words it looks for in a test's output
are the tests' own (tests/harness.py): how a skip gives its reason, and the
mark of Wine's own failure signature."""
import os
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from harness import SKIPPED_SAYS, WINE_SIGNATURE  # noqa: E402

PASSED, FAILED = "run", "fail"  # the status ctest gives a test case that passed, failed


def _first_line(case, start):
    """The first line of a test case's output that begins with start, or None."""
    output = case.findtext("system-out") or ""
    return next((line for line in output.splitlines() if line.startswith(start)), None)


def read_results(path):
    """{test name: (status, skip reason)} from a ctest JUnit file; status is
    'passed', 'failed' or 'skipped'. Every skip of ours says why, on a line
    "skipped: REASON": a test that did not run and says nothing of the kind
    (its program missing, say) failed."""
    results = {}
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        said = _first_line(case, SKIPPED_SAYS)
        if case.get("status") == PASSED:
            results[case.get("name")] = ("passed", "")
        elif case.get("status") == "notrun" and said is not None:
            results[case.get("name")] = ("skipped", said[len(SKIPPED_SAYS):])
        else:
            results[case.get("name")] = ("failed", "")
    return results


def wine_signatures(path):
    """{test name: its first line with Wine's signature} of the tests in a
    ctest JUnit file that failed and show that signature."""
    return {case.get("name"): line for case in ElementTree.parse(path).getroot().iter("testcase")
            if case.get("status") not in (PASSED, "notrun")
            and (line := _first_line(case, WINE_SIGNATURE)) is not None}


def skip_output(reason):
    """A skipped test's output as ctest records it, for checks of our own that
    write JUnit files read here."""
    return f"{SKIPPED_SAYS}{reason}"


def cache_value(build, name):
    """The value of a build's CMake cache variable, or "" where it has none."""
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    return ""
