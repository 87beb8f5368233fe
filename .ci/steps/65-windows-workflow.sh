#!/usr/bin/env bash
# The hosted-runner workflow (.github/workflows/windows.yml) and its scripts,
# checked here where the service cannot be reached, after the cross builds
# (50-windows.sh) have made their ZIPs: tools/windows-ci/check-here.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash tools/windows-ci/check-here.sh
