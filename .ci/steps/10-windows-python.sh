#!/usr/bin/env bash
# Every Python file of ours that runs on Windows type-checked for Windows'
# Python (mypy --platform win32 --check-untyped-defs), and the check shown to
# refuse a name that Windows' Python lacks, planted in a copy
# (tools/windows-ci/check-python.py). First: it needs no build.
set -euo pipefail
cd "$(dirname "$0")/../.."
python3 tools/windows-ci/check-python.py --self-check
