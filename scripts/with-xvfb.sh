#!/usr/bin/env bash
# Runs one test program under its own virtual X server.
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
