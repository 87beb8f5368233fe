"""Runs one preset's whole workflow as CI does: configure, build, test and,
where the preset packs, package; warnings are errors (VARNEK_WARNINGS_AS_ERRORS).
A build that fails stops it. The package is made whatever the tests say (a
build's reports are worth having even when one of its tests failed), and a
failed test still fails the run.

A failed test is run once more only when its output shows Wine's own
signature (tests/harness.py marks it, .ci/test_results.py finds it): a program under
Wine that ended at once, with a non-zero status and nothing at all written,
as Wine now and then does under load. Any other failure stands at once: a
second run could hide a real fault that shows only sometimes. Each re-run is
counted in BUILD/reruns.txt (one line a test: its name, then the first
signature line), which the summary at the end of .ci/run shows, and the
re-run's result takes the place of the first in BUILD/test-results.xml.

usage: preset.py [--outcome FILE] [--define NAME=VALUE]... PRESET
--define sets a cache variable of the build when configuring it.
--outcome writes each step's outcome to FILE as JSON: {"preset": PRESET,
"steps": {"configure": "passed", "build": ..., "test": ..., "package": ...}},
each "passed", "failed" or "not run" (a preset that does not test or pack:
"none"). Exit status: 0 every step passed, 1 one failed."""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_results import PASSED, wine_signatures  # noqa: E402


def run(command):
    print("$ " + " ".join(command), flush=True)
    return subprocess.run(command, check=False).returncode


def presets_of(kind):
    """The names of the presets of one kind, from `cmake --list-presets`."""
    listed = subprocess.run(["cmake", f"--list-presets={kind}"], capture_output=True, text=True,
                            check=False).stdout
    return set(re.findall(r'^\s+"([^"]+)"', listed, re.MULTILINE))


def binary_dir(preset):
    """The preset's build tree, as CMake's File API would tell; ours all use build/PRESET."""
    return os.path.join("build", preset)


def test_with_reruns(preset, build):
    status = run(["ctest", "--preset", preset])
    results_path = os.path.join(build, "test-results.xml")
    reruns_path = os.path.join(build, "reruns.txt")
    if os.path.exists(reruns_path):
        os.remove(reruns_path)
    if status == 0 or not os.path.exists(results_path):
        return status
    candidates = wine_signatures(results_path)
    if not candidates:
        return status
    tree = ElementTree.parse(results_path)
    cases = {case.get("name"): case for case in tree.getroot().iter("testcase")}
    parent = {child: node for node in tree.getroot().iter() for child in node}
    still_failing = 0
    with open(reruns_path, "w", encoding="utf-8") as reruns:
        for name, line in sorted(candidates.items()):
            print(f"== re-running {name}, whose failure shows Wine's signature: {line}", flush=True)
            reruns.write(f"{name}: {line}\n")
            with tempfile.TemporaryDirectory() as work:
                junit = os.path.join(work, "rerun.xml")
                run(["ctest", "--test-dir", build, "-R", f"^{re.escape(name)}$", "--output-on-failure",
                     "--timeout", "120", "--output-junit", junit])
                # The run holds the fixtures' tests too (Wine's session, the fleet): its own is by name.
                again = next((case for case in ElementTree.parse(junit).getroot().iter("testcase")
                              if case.get("name") == name), None)
            if again is None or again.get("status") != PASSED:
                still_failing += 1
            if again is not None:
                old = cases[name]
                holder = parent[old]
                holder[list(holder).index(old)] = again
    tree.write(results_path, encoding="utf-8", xml_declaration=True)
    others = [name for name, case in cases.items()
              if name not in candidates and case.get("status") not in (PASSED, "notrun")]
    return 1 if still_failing or others else 0


def run_steps(preset, build, defines=()):
    """Each step's outcome, in order."""
    outcome = dict.fromkeys(("configure", "build", "test", "package"), "not run")
    steps = [("configure", ["cmake", "--preset", preset, "-DVARNEK_WARNINGS_AS_ERRORS=ON"]
              + [f"-D{define}" for define in defines]),
             ("build", ["cmake", "--build", "--preset", preset])]
    for name, command in steps:
        outcome[name] = "passed" if run(command) == 0 else "failed"
        if outcome[name] == "failed":
            return outcome
    if preset in presets_of("test"):
        outcome["test"] = "passed" if test_with_reruns(preset, build) == 0 else "failed"
    else:
        outcome["test"] = "none"
    if preset in presets_of("package"):
        outcome["package"] = "passed" if run(["cpack", "--preset", preset]) == 0 else "failed"
    else:
        outcome["package"] = "none"
    return outcome


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--outcome")
    parser.add_argument("--define", action="append", default=[])
    parser.add_argument("preset")
    options = parser.parse_args()
    if options.outcome:
        options.outcome = os.path.abspath(options.outcome)
    os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    os.environ["VARNEK_WARNINGS_AS_ERRORS"] = "ON"
    outcome = run_steps(options.preset, binary_dir(options.preset), options.define)
    if options.outcome:
        os.makedirs(os.path.dirname(options.outcome), exist_ok=True)
        with open(options.outcome, "w", encoding="utf-8") as f:
            json.dump({"preset": options.preset, "steps": outcome}, f, indent=1)
    failed = [step for step, result in outcome.items() if result == "failed"]
    if failed:
        print(f"== {options.preset}: failed: {', '.join(failed)}", file=sys.stderr, flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
