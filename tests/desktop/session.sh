#!/usr/bin/env bash
# Runs a command inside a throw-away X desktop: Xvfb, the openbox window
# manager and the xcompmgr compositor, on a free display number.
#   session.sh [--dpi N] COMMAND [ARGS...]
set -euo pipefail

dpi=96
if [ "${1:-}" = "--dpi" ]; then
    dpi=$2
    shift 2
fi

workdir=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$workdir"
}
trap cleanup EXIT

# Without an explicit dpi Xvfb reports about 100, which high-DPI scaling turns
# into a scale factor of 1.04 that shifts every pixel.
exec 3>"$workdir/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi "$dpi" -nolisten tcp >"$workdir/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do
    [ -s "$workdir/display" ] && break
    sleep 0.1
done
[ -s "$workdir/display" ] || { echo "Xvfb did not start" >&2; cat "$workdir/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$workdir/display")"

# A mid-grey desktop, so that translucency shows in screenshots.
xsetroot -solid '#808080'
openbox --sm-disable >"$workdir/openbox.log" 2>&1 &
pids+=($!)
xcompmgr >"$workdir/xcompmgr.log" 2>&1 &
pids+=($!)
# Wait until both have taken their selections on screen 0.
for _ in $(seq 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
        && xdpyinfo -ext Composite >/dev/null 2>&1; then
        break
    fi
    sleep 0.1
done
sleep 0.5

unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
"$@"
