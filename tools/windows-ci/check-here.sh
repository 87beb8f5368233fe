#!/usr/bin/env bash
# Everything CI checks here of the hosted-runner workflow
# (.github/workflows/windows.yml), where the service cannot be reached: the
# file against the schema of workflow files (@action-validator/cli, pinned,
# from the npm registry), what the schema cannot see (check-workflow.py: only
# actions/, pinned, on Node 24; uploads, the ZIPs whatever the tests said; the
# builds probe.py expects; ARM64 optional; the legs' order; concurrency; the
# probe job's time), each fault made in a copy and refused, then the
# scripts of its probe and compare jobs run under Wine on the ZIPs that the
# cross builds made (.ci/steps/50-windows.sh), and what they leave checked
# (check-jobs.py). Run by .ci/steps/65-windows-workflow.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."

# apt_install WHY PACKAGE...: for a tool this step needs that is missing.
apt_install() {
  local why="$1" sudo=""
  shift
  echo "packages: installing $* (${why})"
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  ${sudo} apt-get update -qq
  ${sudo} apt-get install -y -qq "$@" >/dev/null
}

echo "-- the workflow file: tools/windows-ci/validate-workflow.sh"
command -v npm >/dev/null || apt_install "npm installs the validator" nodejs npm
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

echo "-- what the schema cannot see: tools/windows-ci/check-workflow.py"
# Debian's python3-yaml serves Debian's python3, which may not be the first on PATH.
yaml_python=python3
if ! python3 -c "import yaml" 2>/dev/null; then
  apt_install "the check reads the workflow with it" python3-yaml
  yaml_python=/usr/bin/python3
fi
"${yaml_python}" tools/windows-ci/check-workflow.py
# Each fault the check is there for, made in a copy, must fail it, in words
# that name the fault.
while IFS='|' read -r fault words edit; do
  sed "${edit}" .github/workflows/windows.yml >"${broken}"
  if cmp -s .github/workflows/windows.yml "${broken}"; then
    echo "FAIL the edit for '${fault}' changed nothing: the workflow moved on, mend the edit" >&2
    exit 1
  fi
  if said="$("${yaml_python}" tools/windows-ci/check-workflow.py "${broken}" 2>&1)"; then
    echo "FAIL check-workflow.py passed a workflow with ${fault}" >&2
    exit 1
  fi
  if ! grep -q -F -- "${words}" <<<"${said}"; then
    echo "FAIL check-workflow.py refused a workflow with ${fault}, but not for '${words}': ${said}" >&2
    exit 1
  fi
  echo "ok check-workflow.py refuses a workflow with ${fault}"
done <<'FAULTS'
an action pinned by its tag|is not pinned by a commit|0,/uses: actions\/checkout@[0-9a-f]*  # \(v[0-9.]*\)/s//uses: actions\/checkout@\1/
an action's commit without its release|has no release beside it|0,/\(uses: [^ ]*@[0-9a-f]\{40\}\)  # v[0-9.]*$/s//\1/
an upload that does not overwrite|does not overwrite|0,/^ *overwrite: true$/{//d}
the UCRT leg not after mingw-gcc|the mingw-gcc-ucrt leg does not build mingw-gcc first|/preset: mingw-gcc-ucrt$/{n;/first: mingw-gcc/d}
varnek-compare.exe uploaded only when every test passed|varnek-compare, which another job downloads, is not uploaded|s/!cancelled() \&\& matrix.preset == 'mingw-gcc'/matrix.preset == 'mingw-gcc'/
no concurrency group|no concurrency group|/^concurrency:/,/^$/d
a probe job shorter than probe.py's limits|yet probe.py may take 600 s|s/probe.py --timeout 180/probe.py --timeout 600/
an action outside actions/|is not one of actions/|0,/uses: actions\/setup-python@/s//uses: ilammy\/setup-python@/
an action whose runtime is not known here (checkout v4.2.2, on Node 20)|runs on a runtime not known here|s/3d3c42e5aac5ba805825da76410c181273ba90b1  # v7.0.1/11bd71901bbe5b1630ceea73d27597364c9af683  # v4.2.2/
a ZIP uploaded only when every test passed|does not run when a test failed|/name: Upload the ZIP and the build's outcome/{n;/if: \${{ !cancelled() }}/d}
a build probe.py is not told to expect|is not told to expect mingw-clang on ubuntu-24.04|s/ --expect mingw-clang=ubuntu-24.04//
the ARM64 image in use though the repository turned it off|with VARNEK_ARM64 off, legs still run on windows-11-arm|s/'\["windows-2022"\]'/'["windows-2022", "windows-11-arm"]'/
probe.py not told that ARM64 was turned off|was turned off (--turned-off)|/--turned-off=windows-11-arm/d
FAULTS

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

echo "-- the probe and compare jobs under Wine: tools/windows-ci/check-jobs.py"
python3 tools/windows-ci/check-jobs.py build build/windows-ci
