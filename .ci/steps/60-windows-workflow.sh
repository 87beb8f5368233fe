#!/usr/bin/env bash
# The hosted-runner workflow (.github/workflows/windows.yml), checked here
# where the service cannot be reached: the file against the schema of
# workflow files (@action-validator/cli, pinned, from the npm registry), then
# the scripts of its probe and compare jobs run under Wine on the ZIPs that the
# cross builds made (50-windows.sh), and what they leave checked.
set -euo pipefail
cd "$(dirname "$0")/../.."

echo "-- the workflow file: tools/windows-ci/validate-workflow.sh"
if ! command -v npm >/dev/null; then
  echo "packages: installing nodejs npm (npm installs the validator)"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  ${SUDO} apt-get update -qq
  ${SUDO} apt-get install -y -qq nodejs npm >/dev/null
fi
tools/windows-ci/validate-workflow.sh
# The validator must find a fault where there is one: a job without runs-on.
broken="$(mktemp --suffix=.yml)"
trap 'rm -f "${broken}"' EXIT
sed 's/^    runs-on:/    runs-from:/' .github/workflows/windows.yml >"${broken}"
if tools/windows-ci/validate-workflow.sh "${broken}" >/dev/null 2>&1; then
  echo "FAIL the validator passed a workflow whose jobs say runs-from: for runs-on:" >&2
  exit 1
fi
echo "ok the validator refuses a workflow whose jobs lack runs-on"

echo "-- the Visual Studio presets: defined, and hidden on this host"
# cmake --list-presets fails on a presets file it cannot read; the msvc presets
# are defined there, with a condition that only a Windows host meets.
listed="$(cmake --list-presets=all)"
for preset in msvc msvc-x86 msvc-arm64; do
  python3 - "${preset}" <<'PY'
import json, sys
presets = json.load(open("cmake/presets/windows.json"))
preset = next((p for p in presets["configurePresets"] if p["name"] == sys.argv[1]), None)
if preset is None:
    sys.exit(f"FAIL no configure preset {sys.argv[1]}")
PY
  if sed -n '/^Available configure presets/,/^Available workflow presets/p' <<<"${listed}" |
     grep -q "\"${preset}\""; then
    echo "FAIL ${preset} is offered on this host, which is no Windows" >&2
    exit 1
  fi
done
echo "ok msvc, msvc-x86 and msvc-arm64 are defined and hidden here"

echo "-- the probe and compare jobs under Wine: .ci/check-windows-ci.py"
python3 .ci/check-windows-ci.py build build/windows-ci
