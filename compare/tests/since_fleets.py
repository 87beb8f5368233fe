"""Pairs of collections for varnek-compare --since: the lab of the folder
fixture with one Wine machine added (whose about file says what the system is,
so that a result of format 1, which names a machine's system only by the
version `ver` gave, differs from one of today's format), and changes made to
a collection as a user would see them between two collections."""
import os
import shutil

from compare_reports import make_fleet, read, with_answer

# The Wine machine: the systems fixture's about file and the stand-in's reports.
WINE_STEM = "VM_6.1.7601_AMD64_x86_64-mingw-gcc"


def make_lab(root, expected, fixtures):
    """The folder fixture (compare_reports.make_fleet) under root, with a
    folder "vm" holding the Wine machine's reports and about file."""
    make_fleet(root, expected, fixtures)
    folder = os.path.join(root, "vm")
    os.makedirs(folder)
    shutil.copy(os.path.join(fixtures, "systems", f"{WINE_STEM}_about.txt"), folder)
    for probe in ("varnek1", "varnek2", "varnek2w"):
        with open(os.path.join(folder, f"{WINE_STEM}_{probe}.txt"), "wb") as f:
            f.write(read(expected, f"{probe}-standin.txt"))


def machines(root):
    """The machines of a collection laid out as collect.cmd leaves them, a
    folder per machine: {computer: (folder, stem)}, the stem being the name
    before _about.txt (COMPUTER_VERSION_ARCHITECTURE_BUILD)."""
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            if name.endswith("_about.txt"):
                stem = name[:-len("_about.txt")]
                found[stem.split("_")[0]] = (folder, stem)
    return found


def platform(stem):
    """(version, architecture, build) of a machine, from its stem."""
    _, version, architecture, build = stem.split("_", 3)
    return version, architecture, build


def machine_name(stem):
    """A machine as --since names it: its computer and build."""
    computer, _, _, build = stem.split("_", 3)
    return f"{computer} {build}"


def report(root, computer, probe):
    folder, stem = machines(root)[computer]
    return os.path.join(folder, f"{stem}_{probe}.txt")


def answer_line(text, case):
    """A varnek1 report's answer line in case (b"[1,1,3]"), or None where the report ends before it."""
    lines = text.split(b"\r\n")
    heads = [n for n, line in enumerate(lines) if line.startswith(b"#" + case.encode() + b":")]
    return lines[heads[0] + 1] if heads and heads[0] + 2 < len(lines) else None


def set_answer(root, computer, case, line):
    """Makes a machine's varnek1 report answer line in case."""
    path = report(root, computer, "varnek1")
    with open(path, "rb") as f:
        text = f.read()
    with open(path, "wb") as f:
        f.write(with_answer(text, case, line))


def retire(root, computer):
    """The machine is gone from the collection."""
    shutil.rmtree(machines(root)[computer][0])


def renamed(root, computer, new_computer):
    """A copy of a machine under another computer name, beside it."""
    folder, stem = machines(root)[computer]
    new_folder = os.path.join(os.path.dirname(folder), new_computer)
    os.makedirs(new_folder)
    new_stem = new_computer + stem[len(computer):]
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            content = f.read()
        if name.endswith("_about.txt"):
            content = content.replace(f"computer: {computer}\r\n".encode(),
                                      f"computer: {new_computer}\r\n".encode())
        with open(os.path.join(new_folder, new_stem + name[len(stem):]), "wb") as f:
            f.write(content)


def updated(root, computer, version):
    """The machine, its Windows updated to version: the about file says so, and
    the files are named for it, as collect.cmd names them."""
    folder, stem = machines(root)[computer]
    old = platform(stem)[0]
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if name.endswith("_about.txt"):
            with open(path, "rb") as f:
                content = f.read().replace(old.encode(), version.encode())
            with open(path, "wb") as f:
                f.write(content)
        os.rename(path, os.path.join(folder, name.replace(f"_{old}_", f"_{version}_")))
