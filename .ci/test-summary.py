"""The summary at the end of a CI run: for each build whose tests ran in this
run (a ctest JUnit file, test-results.xml, newer than the run's start), how
many tests there are, how many ran, passed, failed and were skipped, and why
the skipped ones were skipped, so that missing coverage shows at a glance.

usage: test-summary.py BUILD_ROOT STARTED_FILE"""
import collections
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_results import read_results  # noqa: E402


def builds(root, started):
    """(build name, results path) of every build tested since the run started,
    in the order they were tested."""
    found = []
    for name in os.listdir(root):
        path = os.path.join(root, name, "test-results.xml")
        if os.path.isfile(path) and os.path.getmtime(path) >= started:
            found.append((os.path.getmtime(path), name, path))
    return [(name, path) for _, name, path in sorted(found)]


def main():
    root, started_file = sys.argv[1], sys.argv[2]
    started = os.path.getmtime(started_file)
    tested = builds(root, started) if os.path.isdir(root) else []
    print("== summary: the tests of each build tested in this run")
    if not tested:
        print("no build was tested")
        return
    width = max(len(name) for name, _ in tested)
    print(f"{'build':<{width}}  tests    ran passed failed skipped")
    reasons = []
    for name, path in tested:
        results = read_results(path)
        count = collections.Counter(status for status, _ in results.values())
        ran = count["passed"] + count["failed"]
        print(f"{name:<{width}}  {len(results):>5} {ran:>6} {count['passed']:>6} {count['failed']:>6} "
              f"{count['skipped']:>7}")
        why = collections.Counter(reason for status, reason in results.values() if status == "skipped")
        if why:
            reasons.append(f"{name}: " + "; ".join(f"{n} {reason}" for reason, n in why.most_common()))
        failed = sorted(test for test, (status, _) in results.items() if status == "failed")
        if failed:
            reasons.append(f"{name}: FAILED: {', '.join(failed)}")
    print("skipped, and why (the number of tests, then the reason they gave):")
    for line in reasons:
        print(f"  {line}")


main()
