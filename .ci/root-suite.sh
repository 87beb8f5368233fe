#!/usr/bin/env bash
# Runs inside a Debian root (.ci/debian-root.sh), on a clone of the checkout
# in /src, with that release's compilers, CMake and Wine: the README's test
# command (the native suite), then every MinGW preset's whole workflow under
# that release's Wine (.ci/preset.py; varnek-compare's tests in the mingw-gcc
# build, not again in the other three), and the native sources compiled with
# its clang at the C++ standard given (17 when none). Above C++17, that
# build's suite runs too (build/native-clang-cxxNN, a row of its own in the
# summary): the sources must build and pass at a later standard, as newer
# compilers and embedding projects choose. Warnings are errors here, as
# everywhere in CI. Every step runs; the status is a failure if any failed.
#
# usage: root-suite.sh [STANDARD]
set -uo pipefail
cd "$(dirname "$0")/.."
export VARNEK_WARNINGS_AS_ERRORS=ON
. /etc/os-release
echo "== in ${PRETTY_NAME}: $(cmake --version | head -1), $(g++ --version | head -1)," \
     "$(clang --version | head -1), $(x86_64-w64-mingw32-g++-posix --version | head -1)"
status=0
step() {
  echo "== $*"
  local begun="${SECONDS}"
  "$@" || { echo "== FAILED: $*"; status=1; }
  echo "== took $((SECONDS - begun)) s: $*"
}
step cmake --workflow --preset test
step python3 .ci/preset.py mingw-gcc
# The other builds are built with this release's compilers and their probes
# tested under its Wine; their varnek-compare, the same sources, is tested
# under this Wine in the mingw-gcc build, and under this host's in their own
# (.ci/steps/50-windows.sh): its tests are most of a Wine suite's time.
for preset in mingw-gcc-x86 mingw-clang mingw-gcc-ucrt; do
  step python3 .ci/preset.py --define "VARNEK_TESTS_LEFT_OUT=^compare[.]" \
    --define "VARNEK_TESTS_LEFT_OUT_WHY=varnek-compare is tested under this Wine in the mingw-gcc build" \
    "${preset}"
done
standard="${1:-17}"
clang_build=build/native-clang
[ "${standard}" = 17 ] || clang_build="build/native-clang-cxx${standard}"
step cmake --preset default -B "${clang_build}" -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_STANDARD="${standard}" -DVARNEK_WARNINGS_AS_ERRORS=ON
step cmake --build "${clang_build}"
if [ "${standard}" != 17 ]; then
  step ctest --test-dir "${clang_build}" -j2 --output-on-failure --no-tests=error \
    --output-junit "$(pwd)/${clang_build}/test-results.xml"
fi
exit "${status}"
