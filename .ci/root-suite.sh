#!/usr/bin/env bash
# Runs inside a Debian root (.ci/debian-root.sh), on a clone of the checkout
# in /src, with that release's compilers, CMake and Wine: the README's test
# command (the native suite), then every MinGW preset's whole workflow under
# that release's Wine (.ci/preset.py), and the native sources compiled with
# its clang. Warnings are errors here, as everywhere in CI. Every step runs;
# the status is a failure if any failed.
set -uo pipefail
cd "$(dirname "$0")/.."
export VARNEK_WARNINGS_AS_ERRORS=ON
. /etc/os-release
echo "== in ${PRETTY_NAME}: $(cmake --version | head -1), $(g++ --version | head -1)," \
     "$(clang --version | head -1), $(x86_64-w64-mingw32-g++-posix --version | head -1)"
status=0
step() {
  echo "== $*"
  "$@" || { echo "== FAILED: $*"; status=1; }
}
step cmake --workflow --preset test
for preset in mingw-gcc mingw-gcc-x86 mingw-clang mingw-gcc-ucrt; do
  step python3 .ci/preset.py "${preset}"
done
step cmake --preset default -B build/native-clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVARNEK_WARNINGS_AS_ERRORS=ON
step cmake --build build/native-clang
exit "${status}"
