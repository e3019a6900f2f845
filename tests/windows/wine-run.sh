#!/usr/bin/env bash
# Runs a Qt Test program for Windows under Wine and prints its log:
#   wine-run.sh PROGRAM.exe [ARGS...]
# Wine needs an X display for any window, even Qt's hidden ones, so without
# one the program gets a throw-away Xvfb. Qt Test's log reaches no pipe
# under Wine, so it goes to a file. The Wine prefix's processes end with the
# program, so that the next one starts afresh.
set -uo pipefail
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
wine "$@" -o "$log,txt"
status=$?
cat "$log"
wineserver -k 2>/dev/null
wineserver -w
exit "$status"
