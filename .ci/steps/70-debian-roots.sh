#!/usr/bin/env bash
# The suite where users are: in each Debian root that .ci/run began making at
# its start (Debian 13: GCC 14, clang 19, CMake 3.31, Wine 10 with a 32-bit
# loader; sid: GCC 16, clang 21, CMake 4.3, Wine 10 in its new layout, the
# x86 build through WoW64), the native suite, every MinGW preset's whole suite
# under that root's Wine, and the clang builds (.ci/root-suite.sh). Each
# root's builds are rows of their own in the summary.
set -euo pipefail
cd "$(dirname "$0")/../.."

status=0
for suite in $(bash .ci/debian-roots list); do
  environment="$(bash .ci/debian-roots name "${suite}")"
  dir="build/debian-roots/${suite}"
  echo "-- ${environment}: waiting for the root (${dir})"
  for _ in $(seq 1 1800); do
    [ -f "${dir}.status" ] && break
    sleep 1
  done
  if [ "$(cat "${dir}.status" 2>/dev/null)" != 0 ]; then
    echo "FAIL ${environment}: the root was not made:" >&2
    tail -n 30 "${dir}.log" >&2 || true
    status=1
    continue
  fi
  rm -rf "build/roots/${environment}"
  echo "-- ${environment}: the suite (.ci/root-suite.sh)"
  bash .ci/debian-root.sh test "${suite}" "${dir}" "build/roots/${environment}" || status=1
  bash .ci/debian-root.sh unmount "${dir}" || status=1
done
exit "${status}"
