#!/usr/bin/env bash
# A bounded smoke run of varnek-compare's fuzz target (the report and about-file
# readers; libFuzzer with clang 14, ASan and UBSan, preset fuzz): 40 seconds from
# the fixtures as its initial corpus, each input allowed 5 seconds, leaks
# detected. Any crash, hang, leak or sanitizer report fails it; the input that
# caused it is kept in build/fuzz/smoke-artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
corpus="$(mktemp -d)"
trap 'rm -rf "${corpus}"' EXIT
mkdir -p build/fuzz/smoke-artifacts
ASAN_OPTIONS=detect_leaks=1 build/fuzz/bin/varnek-compare-fuzz \
  -max_total_time=40 -timeout=5 -detect_leaks=1 -rss_limit_mb=2048 -max_len=8192 \
  -print_final_stats=1 -artifact_prefix=build/fuzz/smoke-artifacts/ \
  "${corpus}" tests/expected tests/fixtures/compare
