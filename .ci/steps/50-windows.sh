#!/usr/bin/env bash
# The Windows builds, after the native one: each preset cross-builds the
# programs, tests them under Wine and packages them (.ci/preset.py, which
# re-runs a failed test only where it shows Wine's own signature).
# mingw-clang and mingw-gcc-ucrt run after mingw-gcc, since they check their
# reports against the mingw-gcc build's.
set -euo pipefail
cd "$(dirname "$0")/../.."

for preset in mingw-gcc mingw-gcc-x86 mingw-clang mingw-gcc-ucrt; do
  echo "== .ci/preset.py ${preset}"
  python3 .ci/preset.py "${preset}"
done
ls -l build/mingw-*/package/*.zip
