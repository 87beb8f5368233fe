"""Builds, tests and packs each preset given, in order (configure, build,
ctest, cpack), as .ci/run does (.ci/preset.py: warnings are errors, and a
failed test runs once more only where it shows Wine's own signature), and
names the ZIP each made in build/PRESET/package/.

Reports before verdicts: a preset is packed whatever its tests say, so that
a leg whose test failed still brings back its ZIP; the failed test still
fails the run, after every preset has had its turn. A preset that does not
build, or cannot be packed, stops the run: the presets after it may need it.
Order matters where one build's tests use another's: mingw-clang compares
its reports with those of the mingw-gcc build, which must come first.

Each preset's outcome goes to build/PRESET/outcome-PRESET.json (.ci/preset.py's
--outcome, with the ZIP's name added), which the workflow uploads beside the
ZIP: the probe job tells from it a build that failed from one whose leg never
ran.

A preset that builds with Visual Studio (an "architecture" that CMake leaves
to the environment) is built in Visual Studio's developer environment for
that architecture, as its vcvarsall.bat makes it (the newest installation
that vswhere finds); nothing needs to set it up before.

A preset this checkout does not have is reported as skipped, with that
reason, so that a job may name a preset that another branch is bringing.

usage: build.py PRESET...
Exit status: 0 every preset passed or was skipped, 1 one failed, 2 bad use."""
import glob
import json
import os
import re
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def workflow_presets():
    listed = subprocess.run(["cmake", "--list-presets=workflow"], cwd=ROOT, capture_output=True,
                            text=True, check=True).stdout
    return re.findall(r'^\s+"([^"]+)"', listed, re.MULTILINE)


def configure_presets(path):
    """{name: configure preset} of a presets file and of those it includes."""
    with open(path, encoding="utf-8") as f:
        presets = json.load(f)
    found = {}
    for included in presets.get("include", []):
        found.update(configure_presets(os.path.join(os.path.dirname(path), included)))
    found.update({preset["name"]: preset for preset in presets.get("configurePresets", [])})
    return found


def configure_preset(name):
    """A configure preset's fields, with those it inherits (its own first)."""
    presets = configure_presets(os.path.join(ROOT, "CMakePresets.json"))
    fields = {}
    while name in presets:
        preset = presets[name]
        fields = {**preset, **fields}
        parents = preset.get("inherits", [])
        name = parents if isinstance(parents, str) else (parents[0] if parents else None)
    return fields


def vcvars_architecture(preset):
    """The argument of vcvarsall.bat for a preset whose architecture the
    environment sets ("x64", "x64_x86", "arm64"), or None for any other."""
    architecture, toolset = preset.get("architecture"), preset.get("toolset", {})
    if not isinstance(architecture, dict) or architecture.get("strategy") != "external":
        return None
    target = architecture["value"].lower()
    host = target
    if isinstance(toolset, dict) and toolset.get("value", "").lower().startswith("host="):
        host = toolset["value"].split("=", 1)[1].lower()
    return target if host == target else f"{host}_{target}"


def visual_studio_environment(architecture):
    """The environment of Visual Studio's developer prompt for the
    architecture, from the newest installation that vswhere finds."""
    if sys.platform != "win32":
        sys.exit(f"build: Visual Studio's environment ({architecture}) is to be had on Windows only")
    installer = os.path.join(os.environ.get("ProgramFiles(x86)", r"C:\Program Files (x86)"),
                             "Microsoft Visual Studio", "Installer", "vswhere.exe")
    found = subprocess.run([installer, "-latest", "-products", "*", "-property", "installationPath"],
                           capture_output=True, text=True, check=False)
    vcvarsall = os.path.join(found.stdout.strip(), "VC", "Auxiliary", "Build", "vcvarsall.bat")
    if found.returncode != 0 or not found.stdout.strip() or not os.path.isfile(vcvarsall):
        sys.exit(f"build: no Visual Studio with vcvarsall.bat found by {installer}: {found.stderr.strip()}")
    # cmd /s /c takes the rest of the line as it is, inner quotes included.
    done = subprocess.run(f'cmd.exe /d /s /c ""{vcvarsall}" {architecture} >nul && set"',
                          capture_output=True, text=True, check=False)
    if done.returncode != 0:
        sys.exit(f"build: {vcvarsall} {architecture} failed: {(done.stdout + done.stderr).strip()[:500]}")
    print(f"== Visual Studio's environment: {vcvarsall} {architecture}", flush=True)
    # cmd's own "=C:=C:\\..." entries name no variable a program can be given.
    return dict(line.split("=", 1) for line in done.stdout.splitlines() if "=" in line and not line.startswith("="))


def build(preset):
    """Runs .ci/preset.py on the preset; returns its outcome with the ZIP's
    name added (None where it made none)."""
    build_dir = os.path.join(ROOT, "build", preset)
    outcome_path = os.path.join(build_dir, f"outcome-{preset}.json")
    # What an earlier run left must not pass for this run's.
    for stale in [outcome_path] + glob.glob(os.path.join(build_dir, "package", "*.zip")):
        if os.path.exists(stale):
            os.remove(stale)
    env = None
    architecture = vcvars_architecture(configure_preset(preset))
    if architecture:
        env = visual_studio_environment(architecture)
    print(f"== .ci/preset.py {preset}", flush=True)
    subprocess.run([sys.executable, os.path.join(ROOT, ".ci", "preset.py"), "--outcome", outcome_path, preset],
                   cwd=ROOT, env=env, check=False)
    try:
        with open(outcome_path, encoding="utf-8") as f:
            outcome = json.load(f)
    except (OSError, ValueError):
        outcome = {"preset": preset, "steps": {"configure": "failed"}}  # preset.py did not get that far
    zips = glob.glob(os.path.join(build_dir, "package", "*.zip"))
    outcome["zip"] = os.path.basename(zips[0]) if len(zips) == 1 else None
    if len(zips) > 1:
        outcome["steps"]["package"] = "failed"
        outcome["why"] = f"{len(zips)} ZIPs in build/{preset}/package, expected one"
    os.makedirs(build_dir, exist_ok=True)
    with open(outcome_path, "w", encoding="utf-8") as f:
        json.dump(outcome, f, indent=1)
    return outcome


def main():
    presets = sys.argv[1:]
    if not presets or any(preset.startswith("-") for preset in presets):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    known = workflow_presets()
    status = 0
    for preset in presets:
        if preset not in known:
            reason = f"this checkout has no workflow preset {preset}"
            print(f"== {preset}: skipped: {reason}", flush=True)
            if os.environ.get("GITHUB_ACTIONS"):
                print(f"::warning::{preset} skipped: {reason}", flush=True)
            continue
        outcome = build(preset)
        steps = outcome["steps"]
        failed = [step for step, result in steps.items() if result == "failed"]
        made = f"build/{preset}/package/{outcome['zip']}" if outcome["zip"] else "no ZIP"
        print(f"== {preset}: {made}" + (f"; FAILED: {', '.join(failed)}" if failed else ""),
              file=sys.stderr if failed else sys.stdout, flush=True)
        if failed:
            status = 1
        if outcome["zip"] is None and steps.get("package") != "none":
            print(f"== {preset}: stopped here: the presets after it may need its build", file=sys.stderr)
            break
    sys.exit(status)


if __name__ == "__main__":
    main()
