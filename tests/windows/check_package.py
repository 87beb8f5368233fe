"""Makes the build's package with cpack, into a scratch directory, and checks
the ZIP: its name; one folder named like it holding exactly the three
probes, varnek-facts.exe, varnek-compare.exe, README.txt, collect.cmd,
LICENSE.txt, THIRD-PARTY-NOTICES.txt and varnek-compare.schema.json; the texts
with Windows line ends, the licence the project's, the schema docs/' own, the
notices those of the toolchain's runtime and of nlohmann/json (in varnek-compare); and each program as check_exe.py checks the built ones
(the packaged ones are stripped), the two tools with the DLLs they may import;
where the build's oldest Windows is XP, that no program imports from KERNEL32.dll
a function XP lacks, which would keep it from starting there; and that
README.txt gives collect.cmd's exit statuses as collect.cmd itself gives them,
each one it can end with.

usage: check_package.py BUILD_DIR PACKAGE_NAME LICENSE_FILE NOTICE_TEXT --schema FILE
                        --dump TOOL --dlls ... --subsystem ... --version ...
                        --facts-dlls ... --compare-dlls ..."""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from harness import Checker  # noqa: E402
from check_exe import add_program_options, check_program  # noqa: E402

PROBES = ["varnek1.exe", "varnek2.exe", "varnek2w.exe"]
TOOLS = ["varnek-facts.exe", "varnek-compare.exe"]
TEXTS = ["README.txt", "collect.cmd", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"]
SCHEMA = "varnek-compare.schema.json"
# varnek-compare reads JSON with nlohmann/json, whose notice the package carries.
JSON_NOTICE = "JSON for Modern C++"

# kernel32 functions of Vista and later that the MinGW-w64 runtime libraries
# are known to import (winpthreads: GetTickCount64).
AFTER_XP = {"GetTickCount64", "InitializeSRWLock", "AcquireSRWLockExclusive", "InitializeConditionVariable",
            "GetFinalPathNameByHandleW", "CreateSymbolicLinkW", "GetFileInformationByHandleEx"}


def exit_statuses(text, prefix):
    """{status: meaning} of the table of exit statuses in a text, whose
    lines are PREFIX, the status, two spaces and its meaning's first line."""
    return dict(re.findall(r"^" + re.escape(prefix) + r"(\d)  (.+?)\r?$", text, re.M))


def check_exit_statuses(checker, folder):
    with open(os.path.join(folder, "collect.cmd"), encoding="latin-1") as f:
        script = f.read()
    with open(os.path.join(folder, "README.txt"), encoding="latin-1") as f:
        readme = f.read()
    own, told = exit_statuses(script, "rem   "), exit_statuses(readme, "  ")
    set_in_script = set(re.findall(r'set "COLLECT_STATUS=(\d)"', script))
    checker.check(own and set(own) == set_in_script,
                  f"collect.cmd's table of exit statuses {sorted(own)} is not the statuses it sets {sorted(set_in_script)}")
    checker.check(told == own, f"README.txt gives collect.cmd's exit statuses as {told}, collect.cmd as {own}")


def kernel32_imports(dump_tool, program):
    """The functions a program imports from KERNEL32.dll, as objdump -p lists them:
    GNU objdump with each one's address first, then its hint and name (binutils
    2.40) or its ordinal ("<none>"), hint and name (binutils 2.44); llvm-objdump
    without the address."""
    output = subprocess.run([dump_tool, "-p", program], capture_output=True, text=True, check=True).stdout
    names, inside = [], False
    for line in output.splitlines():
        if "DLL Name:" in line:
            inside = line.split("DLL Name:")[1].strip().lower() == "kernel32.dll"
        elif inside:
            found = re.match(r"\s+(?:[0-9a-f]+\s+)?(?:<none>\s+|\d+\s+)?[0-9a-f]+\s+(\w+)$", line)
            if found:
                names.append(found.group(1))
    return names


arguments = argparse.ArgumentParser()
arguments.add_argument("build")
arguments.add_argument("name")
arguments.add_argument("licence")
arguments.add_argument("notice_text", help="a text the notices must hold")
arguments.add_argument("--schema", required=True, help="the JSON schema the package carries")
add_program_options(arguments)
arguments.add_argument("--facts-dlls", required=True)
arguments.add_argument("--compare-dlls", required=True)
options = arguments.parse_args()

checker = Checker(options.name)
with tempfile.TemporaryDirectory() as work:
    subprocess.run(["cpack", "--config", os.path.join(options.build, "CPackConfig.cmake"), "-B", work],
                   check=True, stdout=subprocess.DEVNULL)
    zips = [name for name in os.listdir(work) if name.endswith(".zip")]
    checker.check(zips == [options.name + ".zip"], f"cpack made {zips}, expected {options.name}.zip")
    if zips == [options.name + ".zip"]:
        with zipfile.ZipFile(os.path.join(work, zips[0])) as archive:
            names = sorted(archive.namelist())
            expected = sorted(f"{options.name}/{name}" for name in PROBES + TOOLS + TEXTS + [SCHEMA])
            checker.check(names == expected, f"the ZIP holds {names}, expected {expected}")
            archive.extractall(work)
        folder = os.path.join(work, options.name)
        for text in TEXTS:
            path = os.path.join(folder, text)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    content = f.read()
                checker.check(content.count(b"\n") == content.count(b"\r\n") > 0,
                              f"{text} does not have Windows line ends throughout")
        check_exit_statuses(checker, folder)
        with open(options.licence, "rb") as f:
            licence = f.read().replace(b"\n", b"\r\n")
        with open(os.path.join(folder, "LICENSE.txt"), "rb") as f:
            checker.same(f.read(), licence, "LICENSE.txt")
        with open(os.path.join(folder, "THIRD-PARTY-NOTICES.txt"), "rb") as f:
            notices = f.read()
        for text in (options.notice_text, JSON_NOTICE):
            checker.check(text.encode() in notices, f"THIRD-PARTY-NOTICES.txt lacks {text!r}")
        if os.path.exists(os.path.join(folder, SCHEMA)):
            with open(options.schema, "rb") as f, open(os.path.join(folder, SCHEMA), "rb") as g:
                checker.same(g.read(), f.read(), SCHEMA)
        if float(options.subsystem) < 6.0:
            # Windows XP: a program that imports what its kernel32 lacks does not start.
            for program in PROBES + TOOLS:
                path = os.path.join(folder, program)
                if os.path.exists(path):
                    imported = kernel32_imports(options.dump, path)
                    checker.check(imported, f"{program}: no imports from KERNEL32.dll read")
                    late = sorted(set(imported) & AFTER_XP)
                    checker.check(not late, f"{program} imports {late}, which Windows XP lacks")
        dlls = dict.fromkeys(PROBES, options.dlls)
        dlls.update({"varnek-facts.exe": options.facts_dlls, "varnek-compare.exe": options.compare_dlls})
        for program, allowed in dlls.items():
            path = os.path.join(folder, program)
            if os.path.exists(path):
                check_program(checker, path, options.dump, allowed, options.subsystem, options.version)
checker.finish()
