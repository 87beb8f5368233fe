"""How the build finds a Wine (cmake/find-wine.py), in the layouts Wine comes
in, each built here from small stand-in loaders: shell scripts that answer
--version, make a prefix and "run" hello32.exe or hello64.exe as the layout
says, and files that look like 32-bit programs but that no kernel executes,
as Wine's 32-bit loader is on a host without 32-bit execution.

usage: check_find_wine.py FIND_WINE_PY"""
import os
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Checker  # noqa: E402

FINDER = sys.argv[1]


def loader(version, runs):
    """A stand-in Wine loader that runs programs of the given bits."""
    return ("#!/bin/sh\n"
            f'case "$1" in --version) echo "wine-{version} (stand-in)"; exit 0;;\n'
            '  wineboot) mkdir -p "$WINEPREFIX"; exit 0;; esac\n'
            'case "$1" in *hello32*) bits=32;; *) bits=64;; esac\n'
            f'case " {runs} " in *" $bits "*) echo hello; exit 0;; esac\n'
            'echo "cannot run $bits-bit programs" >&2; exit 1\n')


def launcher(target):
    """A launcher script on PATH, as sid's wine64 is."""
    return f'#!/bin/sh -e\n\nexec {target} "$@"\n'


SERVER = "#!/bin/sh\nexit 0\n"
NO_KERNEL_RUNS = b"\x7fELF\x01\x01\x01" + b"\0" * 9  # a 32-bit ELF that no kernel executes

# (what, {path: content}, PATH folders, library folders, bits, options,
#  expected: {key: value} of the answer, each value a fragment it must hold)
CASES = [
    ("Debian 12: the loaders off PATH, a 64-bit build",
     {"lib/wine/wine64": loader("8.0", "64 32"), "lib/wine/wine": NO_KERNEL_RUNS,
      "lib/wine/wineserver": SERVER}, ["bin"], ["lib/wine"], 64, [],
     {"loader": "lib/wine/wine64", "server": "lib/wine/wineserver", "version": "wine-8.0",
      "arch": "win64"}),
    ("Debian 12 without 32-bit execution: an x86 build",
     {"lib/wine/wine64": loader("8.0", "64"), "lib/wine/wine": NO_KERNEL_RUNS,
      "lib/wine/wineserver": SERVER}, ["bin"], ["lib/wine"], 32, [],
     {"cannot": "this host cannot execute 32-bit programs"}),
    ("sid: a wine64 script on PATH, the loader and its server elsewhere; x86 through WoW64",
     {"bin/wine64": launcher("@/lib/multiarch/wine/wine"), "lib/multiarch/wine/wine": loader("10.0", "64 32"),
      "lib/multiarch/wine/wineserver": SERVER}, ["bin"], [], 32, [],
     {"loader": "bin/wine64", "server": "lib/multiarch/wine/wineserver", "arch": "win64",
      "how": "WoW64"}),
    ("sid on a host that stops even WoW64: an x86 build",
     {"bin/wine64": launcher("@/lib/multiarch/wine/wine"), "lib/multiarch/wine/wine": loader("10.0", "64"),
      "lib/multiarch/wine/wineserver": SERVER}, ["bin"], [], 32, [],
     {"cannot": "does not run them through WoW64 on this host either: a program of this build "
                "ended with status 1 (cannot run 32-bit programs)"}),
    ("Wine 11: one wine on PATH, no wine64; an x86 build",
     {"bin/wine": loader("11.0", "64 32"), "bin/wineserver": SERVER}, ["bin"], [], 32, [],
     {"loader": "bin/wine", "server": "bin/wineserver", "version": "wine-11.0", "arch": "win64"}),
    ("Wine 11: one wine on PATH, no wine64; a 64-bit build",
     {"bin/wine": loader("11.0", "64 32"), "bin/wineserver": SERVER}, ["bin"], [], 64, [],
     {"loader": "bin/wine", "version": "wine-11.0", "arch": "win64"}),
    ("a 32-bit-only Wine and a 64-bit build",
     {"lib/wine/wine": NO_KERNEL_RUNS}, [], ["lib/wine"], 64, [],
     {"cannot": "runs only 32-bit programs"}),
    ("no Wine at all",
     {"bin/other": SERVER}, ["bin"], ["lib/wine"], 64, [],
     {"cannot": "Wine is not installed"}),
    ("a loader of one's choice is the only one tried",
     {"bin/wine64": loader("10.0", "64"), "opt/wine-11/bin/wine": loader("11.0", "64 32"),
      "opt/wine-11/bin/wineserver": SERVER}, ["bin"], [], 64, ["--loader", "@/opt/wine-11/bin/wine"],
     {"loader": "opt/wine-11/bin/wine", "server": "opt/wine-11/bin/wineserver", "version": "wine-11.0"}),
    ("assumed without 32-bit execution, whatever runs",
     {"bin/wine": loader("11.0", "64 32"), "bin/wineserver": SERVER}, ["bin"], [], 32,
     ["--assume-no-32bit"], {"cannot": "this host cannot execute 32-bit programs"}),
]


def build_layout(root, files):
    for path, content in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        if isinstance(content, str):
            content = content.replace("@/", root + "/").encode()
        with open(full, "wb") as f:
            f.write(content)
        os.chmod(full, os.stat(full).st_mode | stat.S_IXUSR)


def answer(text):
    return dict(line.split("=", 1) for line in text.splitlines() if "=" in line)


checker = Checker("find-wine")
for what, files, path_dirs, library_dirs, bits, options, expected in CASES:
    with tempfile.TemporaryDirectory() as root:
        build_layout(root, files)
        os.makedirs(os.path.join(root, "build"))
        env = {"PATH": os.pathsep.join(os.path.join(root, d) for d in path_dirs) or os.path.join(root, "none"),
               "HOME": root}
        options = [o.replace("@/", root + "/") for o in options]
        done = subprocess.run([sys.executable, FINDER, str(bits), os.path.join(root, f"hello{bits}.exe"),
                               os.path.join(root, "build", "prefix"),
                               "--library-dirs", os.pathsep.join(os.path.join(root, d) for d in library_dirs)]
                              + options, env=env, capture_output=True, text=True, check=False)
        got = answer(done.stdout)
        checker.check(done.returncode == 0, f"{what}: exit {done.returncode}, stderr {done.stderr[-300:]!r}")
        for key, fragment in expected.items():
            value = got.get(key, "").replace(root + "/", "")
            checker.check(fragment in value, f"{what}: {key} is {value!r}, expected it to hold {fragment!r}")
        if "cannot" in expected:
            checker.check("loader" not in got, f"{what}: a loader was taken: {got}")
            if "not installed" not in expected["cannot"]:
                checker.check("not installed" not in got.get("cannot", ""),
                              f"{what}: said 'not installed' where a Wine is: {got.get('cannot')!r}")
        else:
            checker.check("cannot" not in got, f"{what}: {got.get('cannot')!r}")
checker.finish()
