#!/usr/bin/env bash
# Installs what is missing (the programs' packages and the test tools), builds, and runs every
# test (unit, widget and x11 labels).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" --tests
"$top/scripts/build.sh"
cd "${KX_BUILD_DIR:-$top/build}"
ctest --output-on-failure --no-tests=error --parallel "${KX_JOBS:-$(nproc)}" "$@"
