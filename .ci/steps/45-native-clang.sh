#!/usr/bin/env bash
# Every native source compiled with clang as well as GCC, warnings as errors:
# the two compilers find different warnings, and users build with either.
# (The Debian roots do the same with their clang, .ci/root-suite.sh.)
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset default -B build/native-clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVARNEK_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build/native-clang
