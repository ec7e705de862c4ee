#!/usr/bin/env bash
# Installs what is missing, builds, and starts the notebook from its program folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh"
cd "$top/build/app"
exec ./Kolvex
