#!/usr/bin/env bash
# Checks GitHub workflow files (by default .github/workflows/windows.yml)
# against the schema of such files, with @action-validator/cli at the version
# that validator/package-lock.json pins. npm ci installs it from the npm
# registry once, into build/action-validator; from then on it runs offline.
#
# usage: tools/windows-ci/validate-workflow.sh [WORKFLOW.yml...]
set -euo pipefail
cd "$(dirname "$0")/../.."

pinned=tools/windows-ci/validator
installed=build/action-validator
validator="${installed}/node_modules/.bin/action-validator"
if ! cmp -s "${pinned}/package-lock.json" "${installed}/installed-lock.json" || [ ! -x "${validator}" ]; then
  echo "-- npm ci: $(sed -n 's/.*"\(@action-validator\/cli\)": "\(.*\)".*/\1 \2/p' "${pinned}/package.json" | head -1)"
  rm -rf "${installed}"
  mkdir -p "${installed}"
  cp "${pinned}/package.json" "${pinned}/package-lock.json" "${installed}/"
  (cd "${installed}" && npm ci --no-audit --no-fund --loglevel=error)
  cp "${pinned}/package-lock.json" "${installed}/installed-lock.json"
fi

status=0
for workflow in "${@:-.github/workflows/windows.yml}"; do
  if "${validator}" "${workflow}"; then
    echo "ok ${workflow}: a valid workflow file"
  else
    echo "FAIL ${workflow}: not a valid workflow file (the errors above)" >&2
    status=1
  fi
done
exit "${status}"
