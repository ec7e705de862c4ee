#!/usr/bin/env bash
# Runs one test program under its own virtual X server. The server picks a free display number
# itself (-displayfd), so servers started at the same time, by this or any other run, never
# take the same display.
set -euo pipefail
work=$(mktemp -d)
xvfb=
cleanup() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
# The server writes its display number once it accepts connections.
for _ in $(seq 1 300); do
    if grep -q '^[0-9]\+$' "$work/display" 2>/dev/null; then
        break
    fi
    if ! kill -0 "$xvfb" 2>/dev/null; then
        echo "with-xvfb: the X server did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done
if ! grep -q '^[0-9]\+$' "$work/display"; then
    echo "with-xvfb: the X server gave no display within 30 s" >&2
    exit 1
fi
status=0
# The program is meant for this server, whatever platform the caller's shell asks Qt for.
DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
