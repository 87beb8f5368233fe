#!/usr/bin/env bash
# The detection of hosts that cannot execute 32-bit programs: the x86 build
# made again as on such a host must still build, pack and run every test that
# runs no program, and skip exactly the others, with the reason.
set -euo pipefail
cd "$(dirname "$0")/../.."

echo "== .ci/preset.py mingw-gcc-x86-no32bit"
python3 .ci/preset.py mingw-gcc-x86-no32bit
python3 .ci/check-no32bit.py build/mingw-gcc-x86 build/mingw-gcc-x86-no32bit
