"""Reading what a build left: what ctest wrote of a test run in its JUnit file,
and the values of its CMake cache."""
import os
import xml.etree.ElementTree as ElementTree


def read_results(path):
    """{test name: (status, skip reason)} from a ctest JUnit file; status is
    'passed', 'failed' or 'skipped'. Every skip of ours says why, on a line
    "skipped: REASON": a test that did not run and says nothing of the kind
    (its program missing, say) failed."""
    results = {}
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        output = case.findtext("system-out") or ""
        reason = next((line[len("skipped: "):] for line in output.splitlines()
                       if line.startswith("skipped: ")), None)
        if case.get("status") == "run":
            results[case.get("name")] = ("passed", "")
        elif case.get("status") == "notrun" and reason is not None:
            results[case.get("name")] = ("skipped", reason)
        else:
            results[case.get("name")] = ("failed", "")
    return results


def cache_value(build, name):
    """The value of a build's CMake cache variable, or "" where it has none."""
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    return ""
