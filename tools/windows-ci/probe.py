"""Runs the probes of every Windows ZIP given that can run here: unpacks it,
runs its collect.cmd into a folder of its own and moves the four files it
writes there (in the run's own folder: a report of each probe and the
_about.txt) into REPORTS. A ZIP of an architecture this machine cannot run is
reported as skipped, with the reason.

On Windows the ZIPs run natively. Elsewhere each architecture runs through the
Wine runner given for it (a build's wine/run); one without a runner is skipped,
with the reason given by --skip or "no Wine runner given".

Reports that differ from the stand-in's, or from another machine's, are what
the probes are for: never a failure. A ZIP's run fails only when a program does
not run, writes no report, or ends with a status other than 0 where it
provoked no exception, or when collect.cmd finds its folder unusable (exit
status 2). varnek1 provokes access violations on purpose: where the platform
lets one end it, its status is the exception's code (0xC0000005), which is a
finding, not a failure, though collect.cmd counts its report as not saved in
full (exit status 3). (Under Wine an exception's status is only the code's low
byte, which cannot be told from an exit status.)

usage: probe.py [--wine ARCH=RUNNER]... [--skip ARCH=REASON]... [--results FILE]
                [--summary FILE] [--timeout SECONDS] [--expect PRESET=IMAGE]...
                [--turned-off IMAGE=REASON]... REPORTS ZIP|FOLDER...
ARCH is x86_64, x86 or arm64, as in the ZIPs' names. A FOLDER gives every ZIP
in it and its subfolders. A ZIP's collect.cmd that has not finished after
--timeout seconds (600) is ended, with every program it started, and fails.
--results writes what happened to each ZIP as JSON; --summary appends it as a
Markdown table (by default to $GITHUB_STEP_SUMMARY).

--expect names each build the run was to make, and the image its leg runs
on. The builds that brought no ZIP are listed, each with why, from the
outcome that its leg left beside its ZIP (build.py's outcome-PRESET.json, in
the FOLDERs given): its build failed (and at which step), or, where its leg
left no word at all, it did not run: its image was turned off by the
repository (--turned-off, with the reason), or may not be offered to it, or
the leg was cancelled. A build whose tests failed is named too: its reports
are here all the same. Missing builds do not fail this script: their own legs
failed, or were meant not to run.
Exit status: 0 every ZIP ran or was skipped, 1 a run failed, 2 bad use."""
import argparse
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import zipfile

PROBES = ("varnek1", "varnek2", "varnek2w")
ZIP_NAME = re.compile(r"varnek-(?P<version>[^-]+)-windows-(?P<build>(?P<arch>x86_64|x86|arm64)-[^/\\]+)\.zip$")
# IMAGE_FILE_MACHINE_* of each architecture in the ZIPs' names.
MACHINES = {"x86": 0x014C, "x86_64": 0x8664, "arm64": 0xAA64}
# What a machine of each kind runs in user mode where Windows cannot be asked
# (before Windows 11 and Server 2022): x86 through WOW64 on 64-bit Windows.
RUNS_ON = {"x86": ["x86"], "x86_64": ["x86_64", "x86"], "arm64": ["arm64", "x86"]}
EXCEPTION_CODES = 0xC0000000  # NTSTATUS values of severity "error" and above
NOT_SAVED = 3  # collect.cmd's exit status when some file was not saved in full


def windows_runnable():
    """{architecture: None} for each architecture this Windows runs, and the
    machine's own architecture."""
    import ctypes
    kernel32 = ctypes.WinDLL("kernel32")
    kernel32.GetCurrentProcess.restype = ctypes.c_void_p
    process_machine, native_machine = ctypes.c_ushort(), ctypes.c_ushort()
    native = None
    if hasattr(kernel32, "IsWow64Process2"):
        kernel32.IsWow64Process2.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ushort),
                                             ctypes.POINTER(ctypes.c_ushort)]
    if hasattr(kernel32, "IsWow64Process2") and kernel32.IsWow64Process2(
            kernel32.GetCurrentProcess(), ctypes.byref(process_machine), ctypes.byref(native_machine)):
        native = next((arch for arch, machine in MACHINES.items() if machine == native_machine.value), None)
    if native is None:
        name = os.environ.get("PROCESSOR_ARCHITEW6432") or os.environ.get("PROCESSOR_ARCHITECTURE", "")
        native = {"AMD64": "x86_64", "X86": "x86", "ARM64": "arm64"}.get(name.upper(), name)
    if hasattr(kernel32, "GetMachineTypeAttributes"):
        kernel32.GetMachineTypeAttributes.argtypes = [ctypes.c_ushort, ctypes.POINTER(ctypes.c_int)]
        kernel32.GetMachineTypeAttributes.restype = ctypes.c_long  # HRESULT
        runnable = []
        for arch, machine in MACHINES.items():
            attributes = ctypes.c_int()
            if kernel32.GetMachineTypeAttributes(machine, ctypes.byref(attributes)) == 0 and attributes.value & 1:
                runnable.append(arch)  # UserEnabled
    else:
        runnable = RUNS_ON.get(native, [native])
    return runnable, native


def windows_path(path):
    """A Linux path as Wine's programs see it, on the drive Z: that maps /."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def collect_command(collect, out, runner):
    """The command that runs collect.cmd into the folder out."""
    if runner is None:
        # cmd /s /c takes the rest of the line as it is, inner quotes included.
        return f'cmd.exe /d /s /c ""{os.path.abspath(collect)}" "{os.path.abspath(out)}""'
    return runner + ["cmd", "/c", windows_path(collect), windows_path(out)]


def run_limited(command, timeout, work):
    """Runs command with its output into files in the folder work. Returns
    (exit status, stdout, stderr), the status None when the run did not end
    within timeout seconds: then it is ended, and every process it started
    with it. No pipe is read, so a program that hangs and holds the output
    open cannot keep this waiting (on Windows, subprocess's own timeout waits
    for the pipes to close)."""
    paths = os.path.join(work, "collect.out"), os.path.join(work, "collect.err")
    with open(paths[0], "wb") as out, open(paths[1], "wb") as err:
        # A session of its own elsewhere, so that its whole group can be ended.
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                   start_new_session=sys.platform != "win32")
        try:
            status = process.wait(timeout)
        except subprocess.TimeoutExpired:
            status = None
            if sys.platform == "win32":
                subprocess.run(["taskkill", "/F", "/T", "/PID", str(process.pid)], capture_output=True,
                               check=False)
            else:
                os.killpg(process.pid, signal.SIGKILL)
            process.wait()
    outputs = []
    for path in paths:
        with open(path, "rb") as f:
            outputs.append(f.read())
    return status, outputs[0], outputs[1]


def find_zips(paths):
    zips = []
    for path in paths:
        if os.path.isdir(path):
            zips += sorted(glob.glob(os.path.join(path, "**", "*.zip"), recursive=True))
        elif os.path.exists(path):
            zips.append(path)
        else:
            print(f"probe: {path} is not there: no ZIP from it")
    return zips


def build_outcomes(paths):
    """{preset: the outcome its leg left} from the outcome-PRESET.json files in the folders given."""
    outcomes = {}
    for path in filter(os.path.isdir, paths):
        for found in sorted(glob.glob(os.path.join(path, "**", "outcome-*.json"), recursive=True)):
            try:
                with open(found, encoding="utf-8") as f:
                    outcome = json.load(f)
                outcomes[outcome["preset"]] = outcome
            except (OSError, ValueError, KeyError, TypeError) as error:
                print(f"probe: {found} cannot be read: {error}")
    return outcomes


def expected_builds(expected, turned_off, outcomes, zips):
    """For each build expected ({preset: image}): (preset, image, came, what
    came or why nothing did)."""
    received = {os.path.basename(path) for path in zips}
    rows = []
    for preset, image in expected.items():
        outcome = outcomes.get(preset)
        failed = [step for step, result in (outcome or {}).get("steps", {}).items() if result == "failed"]
        if outcome and outcome.get("zip") in received:
            rows.append((preset, image, True, f"`{outcome['zip']}`" + (
                f"; its steps failed: {', '.join(failed)}: its reports are here all the same" if failed else "")))
        elif outcome and outcome.get("zip"):
            rows.append((preset, image, False, f"its leg made `{outcome['zip']}`, which did not come here: "
                         "its upload failed, or it expired"))
        elif outcome:
            why = f"its build failed ({', '.join(failed)})" if failed else "its build made no ZIP"
            rows.append((preset, image, False, f"no ZIP: {why}" + (f": {outcome['why']}" if outcome.get("why") else "")))
        elif image in turned_off:
            rows.append((preset, image, False, f"not run: {image} is turned off ({turned_off[image]})"))
        else:
            rows.append((preset, image, False, f"no ZIP and no word from its leg: it did not run, or was cancelled "
                         f"before it built; its image {image} may not be offered to this repository"))
    return rows


def exit_statuses(about):
    """{probe: exit status} from the about file's "exit status:" line, as
    cmd's ERRORLEVEL gives it (signed 32-bit), or None where it is missing."""
    match = re.search(r"^exit status: varnek1 (-?\d+), varnek2 (-?\d+), varnek2w (-?\d+)\r?$", about, re.M)
    return dict(zip(PROBES, (int(status) for status in match.groups()))) if match else None


def judge(files, out, build):
    """What is wrong with the files collect.cmd wrote for build into out, as a
    list of words (empty when nothing is), and notes of what is not wrong but
    worth saying."""
    problems, notes = [], []
    wanted = {kind: [name for name in files if name.endswith(f"_{build}_{kind}.txt")]
              for kind in ("about",) + PROBES}
    others = sorted(set(files) - {name for names in wanted.values() for name in names})
    if others:
        problems.append(f"unexpected files {others}")
    for kind, names in wanted.items():
        if len(names) != 1:
            problems.append(f"{len(names)} files ..._{build}_{kind}.txt, expected one")
    if problems:
        return problems, notes
    with open(os.path.join(out, wanted["about"][0]), "rb") as f:
        about = f.read().decode("latin-1")
    statuses = exit_statuses(about)
    if statuses is None:
        return [f"{wanted['about'][0]} has no exit status line"], notes
    if not re.search(r"^collected: .*\r\n\Z", about, re.M):
        problems.append(f"{wanted['about'][0]} ends before its collected: line")
    for probe in PROBES:
        size = os.path.getsize(os.path.join(out, wanted[probe][0]))
        status = statuses[probe] & 0xFFFFFFFF
        if size == 0:
            problems.append(f"{probe} wrote no report (exit status {statuses[probe]}, {status:#x})")
        elif status == 0:
            continue
        elif probe == "varnek1" and status >= EXCEPTION_CODES:
            notes.append(f"varnek1 ended by exception {status:#010x} after {size} bytes of report")
        else:
            problems.append(f"{probe} ended with exit status {statuses[probe]} ({status:#x}), "
                            "though it provokes no exception")
    return problems, notes


def probe_zip(path, reports, runners, skips, timeout, work):
    """Runs one ZIP, unpacking it in the new folder work. Returns its result:
    a dict with zip, build, outcome (ran, skipped or failed), reason, the
    files it left in reports, and notes."""
    result = {"zip": path, "build": None, "outcome": "failed", "reason": "", "files": [], "notes": []}
    match = ZIP_NAME.search(os.path.basename(path))
    if not match:
        result["reason"] = "not a varnek Windows ZIP (varnek-VERSION-windows-ARCH-TOOLCHAIN.zip)"
        return result
    build, arch = match.group("build"), match.group("arch")
    result["build"] = build
    if arch not in runners:
        result["outcome"], result["reason"] = "skipped", skips[arch]
        return result

    unpacked, out = os.path.join(work, "unpacked"), os.path.join(work, "out")
    try:
        with zipfile.ZipFile(path) as archive:
            archive.extractall(unpacked)
    except (OSError, zipfile.BadZipFile) as error:
        result["reason"] = f"cannot be unpacked: {error}"
        return result
    collects = glob.glob(os.path.join(unpacked, "**", "collect.cmd"), recursive=True)
    if len(collects) != 1:
        result["reason"] = f"holds {len(collects)} collect.cmd files, expected one"
        return result
    os.makedirs(out)
    try:
        status, stdout, stderr = run_limited(collect_command(collects[0], out, runners[arch]), timeout, work)
    except OSError as error:
        result["reason"] = f"collect.cmd cannot be started: {error}"
        return result
    for line in stdout.decode("latin-1").splitlines():
        print(f"    {line}")
    # Every file it left, in the run's own folder or elsewhere in out.
    left = {name: os.path.join(root, name) for root, _, names in os.walk(out) for name in names}
    files = sorted(left)
    runs = os.listdir(out)
    if status is None:
        problems = [f"collect.cmd did not finish within {timeout} s; it was ended, with every program it started"]
    elif len(runs) != 1 or not os.path.isdir(os.path.join(out, runs[0])):
        problems = [f"collect.cmd left {sorted(runs)}, expected one folder of the run's own"]
    else:
        problems, result["notes"] = judge(files, os.path.join(out, runs[0]), build)
    # Some file not saved in full (3) is a failure, but for varnek1's report
    # cut short by an exception alone, which is a finding.
    if status and not (status == NOT_SAVED and not problems and result["notes"]):
        problems.insert(0, f"collect.cmd ended with status {status}: {stderr.decode('latin-1').strip()[:300]!r}")
    taken = [name for name in files if os.path.exists(os.path.join(reports, name))]
    if taken:
        problems.append(f"already in {reports}: {taken}")
    else:
        for name in files:  # kept even from a failed run: they show what went wrong
            shutil.move(left[name], os.path.join(reports, name))
        result["files"] = files
    if problems:
        result["reason"] = "; ".join(problems)
    else:
        result["outcome"] = "ran"
    return result


def option_pairs(parser, values, what, keys=MACHINES):
    pairs = {}
    for value in values:
        key, _, text = value.partition("=")
        if (keys is not None and key not in keys) or not key or not text:
            parser.error(f"{what} {value!r}: expected KEY=..." + (f", KEY one of {', '.join(keys)}" if keys else ""))
        pairs[key] = text
    return pairs


def cell(text):
    """Text as a cell of a Markdown table."""
    return text.replace("|", "\\|")


def write_summary(path, results, where, builds, turned_off):
    rows = [f"| `{os.path.basename(r['zip'])}` | {r['outcome']} | "
            + cell("; ".join(filter(None, [r["reason"]] + r["notes"]))) + " |" for r in results]
    with open(path, "a", encoding="utf-8") as f:
        f.write(f"### The probes on {where}\n\n")
        for image, reason in turned_off.items():
            f.write(f"**Not run on {image}**: {reason}.\n\n")
        if builds:
            missing = [preset for preset, _, came, _ in builds if not came]
            f.write(f"{len(builds) - len(missing)} of the {len(builds)} builds expected brought their ZIP"
                    + (f"; not here: {', '.join(missing)}" if missing else "") + ".\n\n"
                    "| build | its leg ran on | what came |\n|---|---|---|\n"
                    + "".join(f"| {preset} | {image} | {cell(text)} |\n" for preset, image, _, text in builds)
                    + "\n")
        if rows:
            f.write("| ZIP | outcome | why, or what to note |\n|---|---|---|\n" + "\n".join(rows) + "\n\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--wine", action="append", default=[], metavar="ARCH=RUNNER")
    parser.add_argument("--skip", action="append", default=[], metavar="ARCH=REASON")
    parser.add_argument("--results")
    parser.add_argument("--summary", default=os.environ.get("GITHUB_STEP_SUMMARY"))
    parser.add_argument("--timeout", type=int, default=600)
    parser.add_argument("--expect", action="append", default=[], metavar="PRESET=IMAGE")
    parser.add_argument("--turned-off", action="append", default=[], metavar="IMAGE=REASON")
    parser.add_argument("reports")
    parser.add_argument("zips", nargs="+")
    options = parser.parse_args()
    wine, skips = option_pairs(parser, options.wine, "--wine"), option_pairs(parser, options.skip, "--skip")
    expected = option_pairs(parser, options.expect, "--expect", keys=None)
    turned_off = option_pairs(parser, options.turned_off, "--turned-off", keys=None)

    if sys.platform == "win32":
        if wine:
            parser.error("--wine is for hosts other than Windows")
        runnable, native = windows_runnable()
        runners = {arch: None for arch in runnable}
        where = f"Windows ({native})"
        for arch in MACHINES:
            skips.setdefault(arch, f"this Windows ({native}) does not run {arch} programs")
    else:
        runners = {arch: [os.path.abspath(runner)] for arch, runner in wine.items()}
        where = "Wine (" + ", ".join(f"{arch}: {runner}" for arch, runner in wine.items()) + ")"
        for arch in MACHINES:
            skips.setdefault(arch, f"no Wine runner given for {arch} programs")

    zips = find_zips(options.zips)
    if not zips and not expected:
        parser.error(f"no ZIP found in {', '.join(options.zips)}")
    builds = expected_builds(expected, turned_off, build_outcomes(options.zips), zips)
    for preset, image, came, text in builds:
        print(f"probe: expected {preset} (on {image}): {text.replace('`', '')}")
    os.makedirs(options.reports, exist_ok=True)
    print(f"probe: the ZIPs on {where}, reports into {options.reports}")
    results = []
    with tempfile.TemporaryDirectory() as work:
        for path in zips:
            print(f"  {os.path.basename(path)}")
            result = probe_zip(path, options.reports, runners, skips, options.timeout,
                               os.path.join(work, str(len(results))))
            results.append(result)
            texts = [text for text in [result["reason"]] + result["notes"] if text]
            print(f"  {result['outcome']}: {result['build'] or path}" + (f" ({'; '.join(texts)})" if texts else ""))

    count = {outcome: sum(r["outcome"] == outcome for r in results) for outcome in ("ran", "skipped", "failed")}
    print(f"probe: of {len(results)} ZIPs, {count['ran']} ran, {count['skipped']} skipped, {count['failed']} failed")
    if options.results:
        with open(options.results, "w", encoding="utf-8") as f:
            json.dump(results, f, indent=1)
    if options.summary:
        write_summary(options.summary, results, where, builds, turned_off)
    if not zips:
        print("probe: no ZIP came to run", file=sys.stderr)
    sys.exit(1 if count["failed"] or not zips else 0)


main()
