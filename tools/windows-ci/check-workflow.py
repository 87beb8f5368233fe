"""Checks what the schema of workflow files cannot see in the Windows workflow
(by default .github/workflows/windows.yml), where the service cannot be reached:

- only GitHub's own actions (actions/), each pinned by a commit (40 hex
  digits), with its release in a comment beside it (`uses: OWNER/REPO@COMMIT
  # vX.Y.Z`), one commit for each action throughout, and that commit one known
  to run on the current runtime (NODE24);
- every ZIP is uploaded whatever its leg's tests said (after a failed step);
- probe.py is told to expect exactly the builds the legs make, each with the
  image its leg runs on;
- the ARM64 image only where the repository has not turned it off (the
  variable VARNEK_ARM64, "off"), and then probe.py is told that it was
  turned off; the legs are read as the service expands them, with the
  variable off and on;
- every upload overwrites an artifact of the same name, which "Re-run failed
  jobs" makes again;
- a leg whose tests compare its reports with another build's (a preset with
  VARNEK_SAME_REPORTS_AS in cmake/presets/windows.json) builds that one first;
- an artifact that another job downloads by name is uploaded even when a step
  before it failed;
- one run at a time for each branch or pull request (a concurrency group);
- the job that runs probe.py lasts long enough for probe.py's own limit,
  for every ZIP the builds upload, to end a run that hangs.

usage: check-workflow.py [WORKFLOW.yml]
Exit status: 0 all hold, 1 one does not (each said on stderr)."""
import json
import math
import os
import re
import sys

import yaml

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PRESETS = os.path.join(ROOT, "cmake", "presets", "windows.json")
PROBE = os.path.join(ROOT, "tools", "windows-ci", "probe.py")
PINNED = re.compile(r"^[\w.-]+/[\w./-]+@[0-9a-f]{40}$")
RELEASE = re.compile(r"^v\d+(\.\d+)*$")
FIRST_THEN_PRESET = re.compile(r"\$\{\{\s*matrix\.first\s*\}\}\s+\$\{\{\s*matrix\.preset\s*\}\}")
USES_LINE = re.compile(r"^\s*(?:-\s+)?uses:\s*(?P<action>\S+)\s*(?:#\s*(?P<comment>.*?))?\s*$")
RUNS_AFTER_FAILURE = re.compile(r"!\s*cancelled\(\)|always\(\)")
OTHER_STEPS_MINUTES = 10  # checkout, Python, downloads and uploads, besides probe.py's runs
ARM64_IMAGE = "windows-11-arm"
# The one expression of the variable a matrix may use: a JSON list for ARM64
# off, another for on.
ARM64_CHOICE = re.compile(r"^\$\{\{\s*fromJSON\(\s*vars\.VARNEK_ARM64 == 'off' && '(?P<off>[^']*)' \|\| "
                          r"'(?P<on>[^']*)'\s*\)\s*\}\}$")
TURNED_OFF = re.compile(r"\$\{\{\s*vars\.VARNEK_ARM64 == 'off' && '\"?--turned-off=" + ARM64_IMAGE + r"=[^']*' \|\| ''\s*\}\}")
EXPECT = re.compile(r"--expect[ =](?P<preset>[\w.-]+)=(?P<image>[\w.-]+)")
# The releases known to run on Node 24, read from each action's action.yml
# (runs.using: node24): a pin to any other commit must be read, and added here.
NODE24 = {
    "actions/checkout": {"3d3c42e5aac5ba805825da76410c181273ba90b1": "v7.0.1"},
    "actions/setup-python": {"5fda3b95a4ea91299a34e894583c3862153e4b97": "v7.0.0"},
    "actions/upload-artifact": {"bbbca2ddaa5d8feaa63e36b76fdaad77386f024f": "v7.0.0"},
    "actions/download-artifact": {"3e5f45b2cfb9172054b4087a40e8e0b5a5461e7c": "v8.0.1"},
}


def steps(workflow):
    """(job name, job, step) for every step of every job."""
    for name, job in workflow["jobs"].items():
        for step in job.get("steps", []):
            yield name, job, step


def matrix_value(value, arm64):
    """A matrix list as the service reads it, with ARM64 on or off."""
    if isinstance(value, str):
        choice = ARM64_CHOICE.match(value)
        if not choice:
            raise ValueError(f"a matrix value this check cannot read: {value}")
        return json.loads(choice.group("on" if arm64 else "off"))
    return value


def legs(job, arm64=True):
    """Each leg of a job's matrix, as the service expands it: the product of
    its lists, less what exclude names, with include's entries added to the
    legs they fit or as legs of their own; each leg with its runs-on."""
    matrix = job.get("strategy", {}).get("matrix", {})
    combinations = [{}]
    for key, value in matrix.items():
        if key not in ("include", "exclude"):
            combinations = [{**leg, key: item} for leg in combinations for item in matrix_value(value, arm64)]
    if combinations == [{}] and matrix.get("include"):
        combinations = []
    combinations = [leg for leg in combinations
                    if not any(all(leg.get(k) == v for k, v in out.items()) for out in matrix.get("exclude", []))]
    original = {key for key in matrix if key not in ("include", "exclude")}
    for entry in matrix.get("include", []):
        fitting = [leg for leg in combinations if all(leg.get(k, v) == v for k, v in entry.items() if k in original)]
        if fitting and original:
            for leg in fitting:
                leg.update(entry)
        else:
            combinations.append(dict(entry))
    runs_on = str(job.get("runs-on", ""))
    return [{**leg, "runs-on": re.sub(r"\$\{\{\s*matrix\.(\w+)\s*\}\}", lambda m: str(leg.get(m.group(1))), runs_on)}
            for leg in (combinations or [{}])]


def check_pins(text, workflow):
    problems, commits = [], {}
    lines = [match for match in map(USES_LINE.match, text.splitlines()) if match]
    if len(lines) != sum("uses" in step for _, _, step in steps(workflow)):
        problems.append("a uses: that is not on a line of its own")
    for match in lines:
        action, comment = match.group("action"), match.group("comment") or ""
        name, _, commit = action.partition("@")
        if not name.startswith("actions/"):
            problems.append(f"{action} is not one of actions/: set up what it does in a script of ours")
        if not PINNED.match(action):
            problems.append(f"{action} is not pinned by a commit")
        elif not RELEASE.match(comment):
            problems.append(f"{action} has no release beside it (# vX.Y.Z), only {comment!r}")
        elif NODE24.get(name, {}).get(commit) != comment:
            problems.append(f"{action} ({comment}) runs on a runtime not known here: read its action.yml, "
                            "and add it to NODE24 if it says node24")
        commits.setdefault(action.split("@")[0], set()).add((action, comment))
    problems += [f"{name} is pinned in {len(pins)} ways: {sorted(pins)}" for name, pins in commits.items()
                 if len(pins) > 1]
    return list(dict.fromkeys(problems))  # each once, in the order found


def check_uploads(workflow):
    problems = []
    downloaded = {step["with"]["name"] for _, _, step in steps(workflow)
                  if step.get("uses", "").startswith("actions/download-artifact@")
                  and "name" in step.get("with", {})}
    for job_name, _, step in steps(workflow):
        if not step.get("uses", "").startswith("actions/upload-artifact@"):
            continue
        name = step.get("with", {}).get("name", "")
        if step["with"].get("overwrite") is not True:
            problems.append(f"{job_name}: the upload of {name} does not overwrite")
        if name in downloaded and not RUNS_AFTER_FAILURE.search(str(step.get("if", ""))):
            problems.append(f"{job_name}: {name}, which another job downloads, is not uploaded "
                            "when a step before it failed")
        elif name.startswith("zip-") and not RUNS_AFTER_FAILURE.search(str(step.get("if", ""))):
            problems.append(f"{job_name}: the upload of {name} does not run when a test failed: "
                            "reports before verdicts")
    return problems


def check_order(workflow):
    with open(PRESETS, encoding="utf-8") as f:
        presets = json.load(f)["configurePresets"]
    first = {preset["name"]: preset["cacheVariables"]["VARNEK_SAME_REPORTS_AS"].rsplit("/", 1)[1]
             for preset in presets if "VARNEK_SAME_REPORTS_AS" in preset.get("cacheVariables", {})}
    problems = []
    for job_name, job in workflow["jobs"].items():
        runs = " ".join(step.get("run", "") for step in job.get("steps", []))
        for leg in legs(job):
            preset = leg.get("preset")
            if preset in first and leg.get("first") != first[preset]:
                problems.append(f"{job_name}: the {preset} leg does not build {first[preset]} first")
            elif preset in first and not FIRST_THEN_PRESET.search(runs):
                problems.append(f"{job_name}: no step builds matrix.first before matrix.preset")
    return list(dict.fromkeys(problems))


def build_legs(workflow, arm64=True):
    """{(preset, image)} of every leg that uploads a ZIP."""
    return {(leg.get("preset"), leg["runs-on"]) for job in workflow["jobs"].values()
            if any(str(step.get("with", {}).get("name", "")).startswith("zip-") for step in job.get("steps", []))
            for leg in legs(job, arm64)}


def probe_steps(workflow):
    return [(job_name, job, step) for job_name, job, step in steps(workflow) if "probe.py" in step.get("run", "")]


def check_expected(workflow):
    made = build_legs(workflow)
    problems = []
    for job_name, _, step in probe_steps(workflow):
        told = {(m["preset"], m["image"]) for m in EXPECT.finditer(step["run"])}
        problems += [f"{job_name}: probe.py is not told to expect {preset} on {image}"
                     for preset, image in sorted(made - told)]
        problems += [f"{job_name}: probe.py is told to expect {preset} on {image}, which no leg builds there"
                     for preset, image in sorted(told - made)]
    return problems


def check_arm64(workflow):
    problems = []
    for arm64 in (True, False):
        on_arm = sorted(f"{job_name} {leg.get('preset') or leg['runs-on']}" for job_name, job in workflow["jobs"].items()
                        for leg in legs(job, arm64) if leg["runs-on"] == ARM64_IMAGE)
        if arm64 and not on_arm:
            problems.append(f"no leg runs on {ARM64_IMAGE}, even with VARNEK_ARM64 unset")
        if not arm64 and on_arm:
            problems.append(f"with VARNEK_ARM64 off, legs still run on {ARM64_IMAGE}: {', '.join(on_arm)}")
    for job_name, _, step in probe_steps(workflow):
        if not TURNED_OFF.search(step["run"]):
            problems.append(f"{job_name}: probe.py is not told, with VARNEK_ARM64 off, that {ARM64_IMAGE} "
                            "was turned off (--turned-off)")
    return problems


def check_concurrency(workflow):
    concurrency = workflow.get("concurrency", "")
    group = concurrency.get("group", "") if isinstance(concurrency, dict) else concurrency
    if "github.ref" not in str(group):
        return ["no concurrency group for each branch or pull request (github.ref)"]
    return []


def check_probe_time(workflow):
    with open(PROBE, encoding="utf-8") as f:
        default = int(re.search(r'"--timeout", type=int, default=(\d+)', f.read()).group(1))
    zips = len(build_legs(workflow))
    problems = []
    for job_name, job, step in steps(workflow):
        if "probe.py" not in step.get("run", ""):
            continue
        limit = re.search(r"--timeout[ =](\d+)", step["run"])
        seconds = int(limit.group(1)) if limit else default
        needed = math.ceil(zips * seconds / 60) + OTHER_STEPS_MINUTES
        minutes = job.get("timeout-minutes", 360)  # the service's own limit
        if minutes < needed:
            problems.append(f"{job_name}: timeout-minutes {minutes}, yet probe.py may take {seconds} s "
                            f"for each of {zips} ZIPs, and the other steps {OTHER_STEPS_MINUTES} minutes: "
                            f"{needed} minutes")
    return problems


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.relpath(
        os.path.join(ROOT, ".github", "workflows", "windows.yml"))
    with open(path, encoding="utf-8") as f:
        text = f.read()
    workflow = yaml.safe_load(text)
    checks = [("actions pinned by commit, with their release", check_pins(text, workflow)),
              ("uploads that survive a re-run, and that the other jobs need", check_uploads(workflow)),
              ("probe.py told of every build", check_expected(workflow)),
              ("ARM64 only where the repository has not turned it off", check_arm64(workflow)),
              ("builds whose reports a leg compares come first", check_order(workflow)),
              ("a concurrency group", check_concurrency(workflow)),
              ("the probe job outlasts probe.py's limits", check_probe_time(workflow))]
    for what, problems in checks:
        for problem in problems:
            print(f"FAIL {path}: {what}: {problem}", file=sys.stderr)
        if not problems:
            print(f"ok {path}: {what}")
    sys.exit(1 if any(problems for _, problems in checks) else 0)


main()
