"""Finds a Wine that runs this build's programs on this host, and says how, in
KEY=VALUE lines on standard output.

Wine is installed in many layouts: Debian 12 keeps its loaders wine64 and
wine (32-bit) in /usr/lib/wine, off PATH; later Debian releases put one wine
in /usr/lib/<multiarch>/wine with a wine64 script on PATH; Wine 11 has no
wine64 at all, and one wine runs 32-bit programs itself (WoW64). So every
loader of either name, on PATH and in the usual library folders, is a
candidate, and a candidate is taken for what it does: it must start, make a
prefix, and run a small program of this build's own architecture (hello.exe,
printing "hello"). The first that does is the answer:

  loader=PATH          the Wine loader to run programs with
  server=PATH          its wineserver ("" where none was found)
  version=wine-10.0    what the loader says of itself
  arch=win64|win32     the prefix's architecture
  how=TEXT             how it runs 32-bit programs (32-bit builds)

or, where none does, one line "cannot=REASON" that says why, in words
("Wine is not installed" only where no loader at all is found).

A 32-bit build tries a classic 32-bit loader first (with a 32-bit prefix, as
Wine 8 wants), then every 64-bit loader, with a 64-bit prefix in which a
WoW64 Wine runs 32-bit programs itself. Loaders are executed directly, never
through a shell: where the kernel refuses a 32-bit loader (ENOEXEC, on a host
without 32-bit execution), a shell would try the file as a script instead
and blur the reason.

usage: find-wine.py BITS HELLO_EXE PREFIX_DIR [--loader PATH] [--assume-no-32bit]
                    [--library-dirs DIRS]"""
import argparse
import errno
import glob
import os
import shutil
import subprocess
import sys

LIBRARY_DIRS = ["/usr/lib/wine", "/usr/lib/*-linux-gnu/wine", "/usr/lib64/wine", "/usr/lib32/wine",
                "/usr/local/lib/wine", "/usr/local/lib/*-linux-gnu/wine", "/opt/wine*/bin",
                "/usr/local/bin"]


def search_dirs(library_dirs):
    dirs = [d for d in os.environ.get("PATH", "").split(os.pathsep) if d]
    for pattern in library_dirs:
        dirs.extend(sorted(glob.glob(pattern)))
    seen, unique = set(), []
    for d in dirs:
        real = os.path.realpath(d)
        if real not in seen and os.path.isdir(d):
            seen.add(real)
            unique.append(d)
    return unique


def find_all(name, library_dirs):
    found, seen = [], set()
    for d in search_dirs(library_dirs):
        path = os.path.join(d, name)
        if os.path.isfile(path) and os.access(path, os.X_OK) and os.path.realpath(path) not in seen:
            seen.add(os.path.realpath(path))
            found.append(path)
    return found


def elf_bits(path):
    """32 or 64 for an ELF program, None for anything else (a script)."""
    try:
        with open(os.path.realpath(path), "rb") as program:
            head = program.read(5)
    except OSError:
        return None
    if head[:4] != b"\x7fELF":
        return None
    return {1: 32, 2: 64}.get(head[4])


def script_targets(path):
    """The loaders a launcher script names (absolute paths ending in wine or
    wine64 that exist), so that its wineserver can be looked for beside them."""
    try:
        with open(path, "rb") as script:
            text = script.read(65536).decode("utf-8", "replace")
    except OSError:
        return []
    targets = []
    for word in text.replace("'", " ").replace('"', " ").replace("=", " ").split():
        if word.startswith("/") and os.path.basename(word) in ("wine", "wine64") and os.path.isfile(word):
            targets.append(word)
    return targets


def find_server(loader):
    """wineserver beside the loader (or beside what a launcher script runs), else on PATH."""
    places = [loader, os.path.realpath(loader)] + script_targets(loader)
    for place in places:
        server = os.path.join(os.path.dirname(place), "wineserver")
        if os.path.isfile(server) and os.access(server, os.X_OK):
            return server
    return shutil.which("wineserver") or ""


def version_of(loader, bits):
    """(version, None) when the loader starts, (None, reason) when not."""
    try:
        done = subprocess.run([loader, "--version"], stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=60, check=False)
    except OSError as error:
        if error.errno == errno.ENOEXEC:
            return None, f"this host cannot execute {bits}-bit programs"
        if error.errno == errno.ENOENT:
            # The file is there: what is missing is the interpreter it names.
            return None, f"{loader} cannot be started here (its {bits}-bit system libraries are not installed)"
        return None, f"{loader} cannot be started here ({error.strerror})"
    except subprocess.TimeoutExpired:
        return None, f"{loader} --version did not answer within 60 s"
    version = done.stdout.decode("utf-8", "replace").strip()
    if done.returncode != 0 or not version.startswith("wine"):
        return None, f"{loader} --version ended with status {done.returncode}"
    return version, None


def wine_environment(prefix, arch):
    env = dict(os.environ)
    env.update({"WINEPREFIX": prefix, "WINEARCH": arch, "WINEDEBUG": "-all",
                "WINEDLLOVERRIDES": "winedbg.exe=d"})
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    return env


def try_loader(loader, server, arch, hello, prefix):
    """None when the loader makes a prefix and runs hello.exe in it, else why not."""
    shutil.rmtree(prefix, ignore_errors=True)
    env = wine_environment(prefix, arch)
    try:
        boot = subprocess.run([loader, "wineboot", "-i"], env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=300, check=False)
        if server:
            subprocess.run([server, "-w"], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=300, check=False)
        if boot.returncode != 0:
            return f"wineboot ended with status {boot.returncode}"
        done = subprocess.run([loader, hello], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=120, check=False)
    except OSError as error:
        return f"{loader} cannot be started here ({error.strerror})"
    except subprocess.TimeoutExpired:
        return "it did not answer within its time"
    if done.returncode == 0 and done.stdout.startswith(b"hello"):
        return None
    said = next((line.strip() for line in done.stderr.decode("utf-8", "replace").splitlines()
                 if line.strip()), "")
    return f"a program of this build ended with status {done.returncode}" + (f" ({said})" if said else "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bits", type=int)
    parser.add_argument("hello")
    parser.add_argument("prefix")
    parser.add_argument("--loader", default="")
    parser.add_argument("--assume-no-32bit", action="store_true")
    parser.add_argument("--library-dirs", default=os.pathsep.join(LIBRARY_DIRS),
                        help="where to look besides PATH (glob patterns, separated as PATH is)")
    options = parser.parse_args()
    bits = options.bits

    if options.loader:
        candidates = [options.loader]
    else:
        library_dirs = [d for d in options.library_dirs.split(os.pathsep) if d]
        candidates = find_all("wine64", library_dirs) + find_all("wine", library_dirs)
    if not candidates:
        print("cannot=Wine is not installed (no wine or wine64 on PATH or in the usual library folders)")
        return

    # (loader, prefix architecture, how it runs 32-bit programs), in the order tried.
    attempts = []
    if bits == 64:
        attempts = [(c, "win64", "") for c in candidates if elf_bits(c) != 32]
    else:
        classic = [c for c in candidates if elf_bits(c) == 32]
        others = [c for c in candidates if elf_bits(c) != 32]
        attempts = [(c, "win32", "its 32-bit loader (which needs the kernel's 32-bit execution)")
                    for c in classic]
        attempts += [(c, "win64", "WoW64, inside its 64-bit loader") for c in others]
    if not attempts:
        print(f"cannot=the Wine installed here ({', '.join(candidates)}) runs only 32-bit programs")
        return

    reasons = []
    for loader, arch, how in attempts:
        tried = loader
        if options.assume_no_32bit and bits == 32:
            # Only for testing this detection on a host that can run 32-bit
            # programs: a loader that no kernel executes, which fails here as
            # the real one fails on a host without 32-bit execution.
            tried = os.path.join(os.path.dirname(options.prefix), "loader-no-kernel-runs")
            with open(tried, "w", encoding="ascii") as fake:
                fake.write("neither a script nor a program of any kind\n")
            os.chmod(tried, 0o700)
        version, reason = version_of(tried, bits)
        if reason is None:
            why = try_loader(tried, find_server(loader), arch, options.hello, options.prefix)
            if why is None:
                print(f"loader={loader}\nserver={find_server(loader)}\nversion={version}\narch={arch}\nhow={how}")
                return
            reason = f"{version} at {loader} does not run them in a {arch} prefix: {why}"
            if bits == 32 and arch == "win64":
                reason = f"{version} at {loader} does not run them through WoW64 on this host either: {why}"
        reasons.append(reason)
        shutil.rmtree(options.prefix, ignore_errors=True)
    # The classic 32-bit loader was tried first: where the kernel refused it,
    # its word comes first.
    print("cannot=" + "; ".join(dict.fromkeys(reasons)))


if __name__ == "__main__":
    sys.exit(main())
