"""Checks what the schema of workflow files cannot see in the Windows workflow
(by default .github/workflows/windows.yml), where the service cannot be reached:

- every action is pinned by a commit (40 hex digits), with its release in a
  comment beside it (`uses: OWNER/REPO@COMMIT  # vX.Y.Z`), one commit for each
  action throughout;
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


def steps(workflow):
    """(job name, job, step) for every step of every job."""
    for name, job in workflow["jobs"].items():
        for step in job.get("steps", []):
            yield name, job, step


def legs(job):
    return job.get("strategy", {}).get("matrix", {}).get("include", [{}])


def check_pins(text, workflow):
    problems, commits = [], {}
    lines = [match for match in map(USES_LINE.match, text.splitlines()) if match]
    if len(lines) != sum("uses" in step for _, _, step in steps(workflow)):
        problems.append("a uses: that is not on a line of its own")
    for match in lines:
        action, comment = match.group("action"), match.group("comment") or ""
        if not PINNED.match(action):
            problems.append(f"{action} is not pinned by a commit")
        elif not RELEASE.match(comment):
            problems.append(f"{action} has no release beside it (# vX.Y.Z), only {comment!r}")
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


def check_concurrency(workflow):
    concurrency = workflow.get("concurrency", "")
    group = concurrency.get("group", "") if isinstance(concurrency, dict) else concurrency
    if "github.ref" not in str(group):
        return ["no concurrency group for each branch or pull request (github.ref)"]
    return []


def check_probe_time(workflow):
    with open(PROBE, encoding="utf-8") as f:
        default = int(re.search(r'"--timeout", type=int, default=(\d+)', f.read()).group(1))
    zips = sum(len(legs(job)) for job in workflow["jobs"].values()
               if any(str(step.get("with", {}).get("name", "")).startswith("zip-")
                      for step in job.get("steps", [])))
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
