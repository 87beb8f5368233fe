"""The summary at the end of a CI run: for each environment and each build
whose tests ran in this run (a ctest JUnit file, test-results.xml, newer than
the run's start), how many tests there are, how many ran, passed, failed and
were skipped, how many were run again for showing Wine's signature
(.ci/preset.py), and why the skipped ones were skipped, so that missing
coverage shows at a glance. The host's builds are in BUILD_ROOT/NAME; the
Debian roots' (.ci/debian-root.sh) in BUILD_ROOT/roots/ENVIRONMENT/NAME.

usage: test-summary.py BUILD_ROOT STARTED_FILE"""
import collections
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_results import read_results  # noqa: E402


def host_name():
    """The host's release as the roots are named: debian12."""
    fields = {}
    try:
        with open("/etc/os-release", encoding="utf-8") as release:
            for line in release:
                key, _, value = line.strip().partition("=")
                fields[key] = value.strip('"')
    except OSError:
        return "host"
    return fields.get("ID", "host") + fields.get("VERSION_ID", "").split(".")[0]


def tested(folder, started):
    """(time, build name, folder) of every build in folder tested since the run started."""
    found = []
    if os.path.isdir(folder):
        for name in os.listdir(folder):
            path = os.path.join(folder, name, "test-results.xml")
            if os.path.isfile(path) and os.path.getmtime(path) >= started:
                found.append((os.path.getmtime(path), name, os.path.join(folder, name)))
    return sorted(found)


def reruns(build):
    try:
        with open(os.path.join(build, "reruns.txt"), encoding="utf-8") as listed:
            return [line.strip() for line in listed if line.strip()]
    except OSError:
        return []


def main():
    root, started_file = sys.argv[1], sys.argv[2]
    started = os.path.getmtime(started_file)
    rows = [(host_name(), name, build) for _, name, build in tested(root, started)]
    roots = os.path.join(root, "roots")
    if os.path.isdir(roots):
        for environment in sorted(os.listdir(roots)):
            rows += [(environment, name, build)
                     for _, name, build in tested(os.path.join(roots, environment), started)]
    print("== summary: the tests of each build tested in this run")
    if not rows:
        print("no build was tested")
        return
    width = max(len(f"{environment} {name}") for environment, name, _ in rows)
    print(f"{'environment build':<{width}}  tests    ran passed failed skipped reruns")
    notes = []
    total_reruns = 0
    for environment, name, build in rows:
        results = read_results(os.path.join(build, "test-results.xml"))
        count = collections.Counter(status for status, _ in results.values())
        ran = count["passed"] + count["failed"]
        again = reruns(build)
        total_reruns += len(again)
        title = f"{environment} {name}"
        print(f"{title:<{width}}  {len(results):>5} {ran:>6} {count['passed']:>6} {count['failed']:>6} "
              f"{count['skipped']:>7} {len(again):>6}")
        why = collections.Counter(reason for status, reason in results.values() if status == "skipped")
        if why:
            notes.append(f"{title}: " + "; ".join(f"{n} {reason}" for reason, n in why.most_common()))
        failed = sorted(test for test, (status, _) in results.items() if status == "failed")
        if failed:
            notes.append(f"{title}: FAILED: {', '.join(failed)}")
        for line in again:
            notes.append(f"{title}: RE-RUN for Wine's signature: {line}")
    print("skipped, and why (the number of tests, then the reason they gave), failures and re-runs:")
    for line in notes:
        print(f"  {line}")
    print(f"re-runs for Wine's signature in this run: {total_reruns}")


main()
