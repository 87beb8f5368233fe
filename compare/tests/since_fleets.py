"""Pairs of collections for varnek-compare --since: the lab of the folder
fixture with one Wine machine added (whose about file says what the system is,
so that a result of format 1, which names a machine's system only by the
version `ver` gave, differs from one of today's format), and changes made to
a collection as a user would see them between two collections."""
import os
import shutil

from compare_reports import make_fleet, read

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
