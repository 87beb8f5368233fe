"""Makes the kit: one ZIP that holds several builds' packages, each in a
folder of its own named for its build (x86-mingw-gcc\\, x86_64-mingw-gcc\\...),
and at the top the kit's collect.cmd, which runs every build the machine can
run into one folder, a varnek-compare.exe that runs on every Windows the kit
supports (with the schema of its JSON), README.txt and the licence.

It takes the builds' own ZIPs, as their package presets made them, and
changes nothing in them: a build's folder is its ZIP's folder renamed. The
top's varnek-compare.exe is the one of the build named by --compare-from (the
x86 MinGW build's runs on Windows XP and later, and emulated on ARM64).

usage: kit.py --compare-from BUILD [--version VERSION] [--builds BUILD,...] OUT BUILD_ZIP|FOLDER...
OUT is the kit's file, or a folder to write varnek-VERSION-windows-kit.zip
in; VERSION by default the builds' own, which must be one. A FOLDER gives
every build's ZIP in it and its subfolders. --builds takes only those builds
of the ZIPs given, and names each of them that is not there (a leg of the
workflow that failed): the kit is made of the others.
Exit status 0 when the kit was written, 1 (and why) when not; nothing is
left at OUT.zip then."""
import argparse
import glob
import os
import re
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ZIP_NAME = re.compile(r"varnek-(?P<version>[^-]+)-windows-(?P<build>.+)\.zip$")
# The order in which the kit's collect.cmd runs builds, by architecture: the
# one every Windows runs first.
ARCHITECTURE_ORDER = ("x86", "x86_64", "arm64")
# What the kit's top takes from the build named by --compare-from, where it has them.
TOP_FROM_COMPARE = ("varnek-compare.exe", "varnek-compare.schema.json", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt")


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("ascii")


def build_order(build):
    architecture = build.split("-")[0]
    place = ARCHITECTURE_ORDER.index(architecture) if architecture in ARCHITECTURE_ORDER else len(ARCHITECTURE_ORDER)
    return (place, build)


def filled(template, values):
    with open(os.path.join(HERE, template), encoding="ascii") as f:
        text = f.read()
    for name, value in values.items():
        text = text.replace(f"@{name}@", value)
    leftover = re.search(r"@[A-Z_]+@", text)
    if leftover:
        raise ValueError(f"{template}: {leftover.group(0)} is not filled in")
    return text


def make_kit(out, version, compare_from, archives):
    builds = {}
    versions = {found.group("version") for found in map(ZIP_NAME.search, map(os.path.basename, archives)) if found}
    if version is None and len(versions) == 1:
        version = versions.pop()
    for archive in archives:
        found = ZIP_NAME.search(os.path.basename(archive))
        if not found or found.group("version") != version:
            raise ValueError(f"{archive}: not a varnek {version} build's ZIP")
        if found.group("build") in builds:
            raise ValueError(f"{archive}: build {found.group('build')} given twice")
        builds[found.group("build")] = archive
    if compare_from not in builds:
        raise ValueError(f"--compare-from {compare_from}: no such build among {sorted(builds)}")
    order = sorted(builds, key=build_order)
    top = f"varnek-{version}-windows-kit/"
    listing = "".join(f"  {build}\\\n" for build in order)
    values = {"PROJECT_VERSION": version, "VARNEK_KIT_BUILDS": " ".join(order), "VARNEK_KIT_LISTING": listing,
              "VARNEK_KIT_COMPARE_FROM": compare_from}
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as kit:
        kit.writestr(top + "collect.cmd", crlf(filled("kit-collect.cmd.in", values)))
        kit.writestr(top + "README.txt", crlf(filled("kit-README.txt.in", values)))
        for build in order:
            with zipfile.ZipFile(builds[build]) as package:
                names = package.namelist()
                inner = os.path.basename(builds[build])[:-len(".zip")] + "/"
                for name in names:
                    if not name.startswith(inner):
                        raise ValueError(f"{builds[build]}: {name} is not in its folder {inner}")
                    if name == inner:
                        continue
                    data = package.read(name)
                    info = package.getinfo(name)
                    info.filename = top + build + "/" + name[len(inner):]
                    kit.writestr(info, data, zipfile.ZIP_DEFLATED)
                    rest = name[len(inner):]
                    if build == compare_from and rest in TOP_FROM_COMPARE:
                        # The top's varnek-compare.exe is that build's, and so are its
                        # JSON's schema and its notices.
                        info = zipfile.ZipInfo(top + rest, info.date_time)
                        info.external_attr = package.getinfo(name).external_attr
                        kit.writestr(info, data, zipfile.ZIP_DEFLATED)
        if top + "varnek-compare.exe" not in kit.namelist():
            raise ValueError(f"{builds[compare_from]}: no varnek-compare.exe in it")
    return order


def build_zips(paths, wanted):
    """The builds' ZIPs among the files and folders given, only the builds
    wanted where that is given; and those of them that are not there."""
    found = []
    for path in paths:
        found += sorted(glob.glob(os.path.join(path, "**", "*.zip"), recursive=True)) if os.path.isdir(path) else [path]
    found = [path for path in found if not path.endswith("-windows-kit.zip")]
    if not wanted:
        return found, []
    builds = {match.group("build"): path for match, path in
              ((ZIP_NAME.search(os.path.basename(path)), path) for path in found) if match}
    return [builds[build] for build in wanted if build in builds], [build for build in wanted if build not in builds]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--compare-from", required=True)
    parser.add_argument("--version")
    parser.add_argument("--builds", type=lambda text: text.split(","))
    parser.add_argument("out")
    parser.add_argument("archives", nargs="+")
    arguments = parser.parse_args()
    archives, missing = build_zips(arguments.archives, arguments.builds)
    for build in missing:
        print(f"kit.py: no ZIP of {build} came: the kit is made without it")
    out = arguments.out
    if os.path.isdir(out) or out.endswith(("/", os.sep)):
        versions = {match.group("version") for match in map(ZIP_NAME.search, map(os.path.basename, archives)) if match}
        version = arguments.version or (versions.pop() if len(versions) == 1 else "unknown")
        out = os.path.join(out, f"varnek-{version}-windows-kit.zip")
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    try:
        order = make_kit(out, arguments.version, arguments.compare_from, archives)
    except (OSError, ValueError, zipfile.BadZipFile) as error:
        if os.path.exists(out):
            os.remove(out)
        sys.exit(f"kit.py: {error}; no kit was made")
    print(f"kit.py: {out}: {', '.join(order)}, {os.path.getsize(out)} bytes")


if __name__ == "__main__":
    main()
