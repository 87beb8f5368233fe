#!/usr/bin/env bash
# Remakes docs/compare.png, the picture of varnek-compare's page: the folder
# fixture of the tests (six machines' reports made from the stand-in's, with
# their about files, one report without one and a stray README; see
# make_fleet in compare/tests/compare_reports.py), compared whole.
# usage: compare/screenshot.sh [BUILD_DIR]   (default build/default)
set -euo pipefail
cd "$(dirname "$0")/.."
compare="$(realpath "${1:-build/default}/bin/varnek-compare")"
work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT

python3 - "${work}/reports" <<'PY'
import sys
sys.path.insert(0, "compare/tests")
from compare_reports import make_fleet
make_fleet(sys.argv[1], "tests/expected", "tests/fixtures/compare")
PY
status=0
(cd "${work}" && "${compare}" --html page.html reports > /dev/null 2>&1) || status=$?
[ "${status}" -eq 1 ] || { echo "varnek-compare: exit status ${status}, expected 1" >&2; exit 1; }

chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="${work}/chromium" --hide-scrollbars --window-size=1120,1500 \
  --screenshot="${PWD}/docs/compare.png" "file://${work}/page.html" 2> /dev/null
echo "wrote docs/compare.png"
