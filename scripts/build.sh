#!/usr/bin/env bash
# Configures and builds everything into build/ (the program folder is build/app).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${KX_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${KX_BUILD_TYPE:-RelWithDebInfo} \
  -DKX_WERROR=${KX_WERROR:-OFF} >/dev/null
cmake --build "$build" --parallel "${KX_JOBS:-$(nproc)}"
