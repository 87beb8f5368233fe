#!/usr/bin/env bash
# The suite where users are: in each Debian root that .ci/run began making at
# its start (Debian 13: GCC 14, clang 19, CMake 3.31, Wine 10 with a 32-bit
# loader; sid: GCC 16, clang 21, CMake 4.3, Wine 10 in its new layout, the
# x86 build through WoW64), the native suite, every MinGW preset's whole suite
# under that root's Wine, and the clang builds (.ci/root-suite.sh). Each
# root's builds are rows of their own in the summary.
#
# The roots' suites run side by side, each as soon as its root is made: a
# suite leaves a core idle for much of its Wine tests, which the other's
# builds and tests take up. Each suite's output goes to its own log, printed
# whole when it ends.
set -euo pipefail
cd "$(dirname "$0")/../.."

suite_in_root() {
  local suite="$1" environment dir
  environment="$(bash .ci/debian-roots name "${suite}")"
  dir="build/debian-roots/${suite}"
  echo "-- ${environment}: waiting for the root (${dir})"
  for _ in $(seq 1 1800); do
    [ -f "${dir}.status" ] && break
    sleep 1
  done
  if [ "$(cat "${dir}.status" 2>/dev/null)" != 0 ]; then
    echo "FAIL ${environment}: the root was not made:"
    tail -n 30 "${dir}.log" || true
    return 1
  fi
  rm -rf "build/roots/${environment}"
  echo "-- ${environment}: the suite (.ci/root-suite.sh)"
  local status=0 begun="${SECONDS}"
  bash .ci/debian-root.sh test "${suite}" "${dir}" "build/roots/${environment}" || status=1
  bash .ci/debian-root.sh unmount "${dir}" || status=1
  echo "-- ${environment}: status ${status} after $((SECONDS - begun)) s"
  return "${status}"
}

declare -A running=()
for suite in $(bash .ci/debian-roots list); do
  suite_in_root "${suite}" >"build/debian-roots/${suite}-suite.log" 2>&1 &
  running[${suite}]=$!
done
status=0
for suite in $(bash .ci/debian-roots list); do
  wait "${running[${suite}]}" || status=1
  echo "== the ${suite} root's suite:"
  cat "build/debian-roots/${suite}-suite.log"
done
exit "${status}"
