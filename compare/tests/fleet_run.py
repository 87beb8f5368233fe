"""The generated fleet of 30,000 reports (many_reports.py) that compare.by-case
and compare.html check, made once for both, with one run of varnek-compare
over it that writes the text, the page and the JSON together. Making the
fleet and reading it (under Wine, a minute or more) cost far more than
either check; the run's outputs are the same for both.

  fleet_run.py --expected DIR --fixtures DIR --folder DIR -- [emulator...] varnek-compare
    makes DIR/fleet and keeps the run's outputs in DIR; exits non-zero,
    saying why, when the run did not end as a comparison does (status 0 or
    1), so that the checks that need it do not run;
  fleet_run.py --folder DIR --remove
    removes DIR.

The checks read the outputs with read_run(DIR)."""
import argparse
import json
import os
import shutil
import sys

from compare_reports import environment_without_columns, test_arguments
from harness import run_to_file
import many_reports

REPORTS = 30000
STATUS = "status.json"


def read_run(folder):
    """The run's outputs: {"made": reports written, "status", "text" (bytes),
    "stderr" (bytes), "page" and "json" (paths), "fleet" (its folder)}."""
    with open(os.path.join(folder, STATUS), encoding="utf-8") as f:
        run = json.load(f)
    for name in ("text", "stderr"):
        with open(os.path.join(folder, name), "rb") as f:
            run[name] = f.read()
    run.update(page=os.path.join(folder, "page.html"), json=os.path.join(folder, "result.json"),
               fleet=os.path.join(folder, "fleet"))
    return run


def make(options, command):
    shutil.rmtree(options.folder, ignore_errors=True)
    fleet = os.path.join(options.folder, "fleet")
    made = many_reports.make_fleet(fleet, REPORTS, options.expected, options.fixtures)
    status, text, stderr = run_to_file(
        command + ["--html", os.path.join(options.folder, "page.html"),
                   "--json", os.path.join(options.folder, "result.json"), fleet],
        env=environment_without_columns())
    for name, data in (("text", text), ("stderr", stderr)):
        with open(os.path.join(options.folder, name), "wb") as f:
            f.write(data)
    with open(os.path.join(options.folder, STATUS), "w", encoding="utf-8") as f:
        json.dump({"made": made, "status": status}, f)
    print(f"{made} reports in {fleet}: varnek-compare ended with status {status}, "
          f"{len(text)} bytes of text, {len(stderr)} on stderr")
    if status not in (0, 1):
        sys.exit(f"FAIL the fleet's run: status {status}, stderr {stderr[:300]!r}")


def main():
    if "--remove" in sys.argv:
        parser = argparse.ArgumentParser()
        parser.add_argument("--folder", required=True)
        parser.add_argument("--remove", action="store_true")
        shutil.rmtree(parser.parse_args().folder, ignore_errors=True)
        return
    options, command = test_arguments(lambda parser: parser.add_argument("--folder", required=True))
    make(options, command)


if __name__ == "__main__":
    main()
