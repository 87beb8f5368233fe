"""Runs the package's collect.cmd under Wine, from a fresh install of the
build, and checks what it leaves: a folder of the run's own, named for the
computer and the time the run began (the about file's collected: line), and
in it the three reports, as the programs print them, and the about file, all
four named for the computer, the Windows version, the architecture and the
build, each listed as saved; the about file with what
varnek-facts.exe finds (Wine, the runner's Wine version, the code pages, the
architecture the programs ran as). Then the package's own varnek-compare.exe,
under Wine, compares those reports with a second machine made from them.

usage: check_collect.py BUILD_DIR BUILD_TAG VERSION EXPECTED_DIR -- WINE_RUN"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from harness import Checker, split_command  # noqa: E402
from collected import check_compare_own, check_facts, collect, wine_version  # noqa: E402

(build, tag, version, expected_dir), wine_run = split_command(sys.argv[1:])
checker = Checker("collect.cmd")
with tempfile.TemporaryDirectory() as work:
    package, out = os.path.join(work, "package"), os.path.join(work, "out")
    subprocess.run(["cmake", "--install", build, "--prefix", package], check=True,
                   stdout=subprocess.DEVNULL)
    run, stem, about = collect(checker, package, out, tag, wine_run)
    if stem:
        computer, windows, architecture = stem.split("_")[:3]
        for key, value in (("computer", computer), ("windows version", windows),
                           ("architecture", architecture), ("probes", f"varnek {version}, {tag}"),
                           ("exit status", "varnek1 0, varnek2 0, varnek2w 0")):
            checker.check(about.get(key) == value, f"the about file says {key}: {about.get(key)!r}, "
                                                   f"expected {value!r}")
        check_facts(checker, about, tag, wine_version(wine_run[0]))
        for probe in ("varnek1", "varnek2", "varnek2w"):
            with open(os.path.join(run, f"{stem}_{probe}.txt"), "rb") as f:
                content = f.read()
            with open(os.path.join(expected_dir, f"{probe}-wine.txt"), "rb") as f:
                checker.same(content, f.read(), f"{stem}_{probe}.txt")
        check_compare_own(checker, wine_run + [os.path.join(package, "varnek-compare.exe")], run, stem,
                          about, tag, work)
checker.finish()
