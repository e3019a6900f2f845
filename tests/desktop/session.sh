#!/usr/bin/env bash
# Runs a command inside a throw-away X desktop: Xvfb on a free display
# number, a window manager and a compositor.
#   session.sh [--dpi N] [--wm openbox|icewm|xfwm4|none] [--no-compositor] COMMAND [ARGS...]
# xfwm4 brings its own compositor instead of xcompmgr.
# Prints the desktop's logs when the command fails.
set -euo pipefail

dpi=96
wm=openbox
compositor=xcompmgr
while [ $# -gt 0 ]; do
    case "$1" in
    --dpi) dpi=$2; shift 2 ;;
    --wm) wm=$2; shift 2 ;;
    --no-compositor) compositor=none; shift ;;
    *) break ;;
    esac
done

# The desktop's colour, (95, 135, 175); the desktop tests expect it.
desktop_rgb='\x5f\x87\xaf'

workdir=$(mktemp -d)
pids=()
status=1
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ "$status" -ne 0 ]; then
        for log in "$workdir"/*.log; do
            [ -s "$log" ] || continue
            echo "--- $(basename "$log")" >&2
            tail -n 50 "$log" >&2
        done
    fi
    rm -rf "$workdir"
}
trap cleanup EXIT

# Whether a selection has an owner: the window manager's and the
# compositor's presence on screen 0.
has_owner() {
    /usr/bin/python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
owner = x.XGetSelectionOwner(display, x.XInternAtom(display, sys.argv[1].encode(), 0))
x.XCloseDisplay(display)
sys.exit(0 if owner else 1)
PY
}

wait_for() {
    local what=$1
    shift
    for _ in $(seq 200); do
        "$@" && return 0
        sleep 0.05
    done
    echo "session.sh: $what did not start" >&2
    return 1
}

# -noreset: without it Xvfb resets whenever its last client leaves, and
# loses the desktop colour. Without an explicit dpi Xvfb reports about 100,
# which high-DPI scaling turns into a scale factor of 1.04.
exec 3>"$workdir/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi "$dpi" -nolisten tcp -noreset \
    >"$workdir/xvfb.log" 2>&1 &
pids+=($!)
export SESSION_XSERVER_PID=$!
exec 3>&-
wait_for Xvfb test -s "$workdir/display"
export DISPLAY=":$(head -n1 "$workdir/display")"

# Qt 6 takes its dpi from Xft.dpi rather than from the X server.
echo "Xft.dpi: $dpi" | xrdb -merge -nocpp
# As a root pixmap (_XROOTPMAP_ID), which the compositor paints too; a plain
# root colour it would cover with its own grey.
printf "P6 1 1 255\n$desktop_rgb" >"$workdir/desktop.ppm"
feh --no-fehbg --bg-tile "$workdir/desktop.ppm"

case "$wm" in
openbox)
    openbox --sm-disable >"$workdir/wm.log" 2>&1 &
    pids+=($!)
    wait_for openbox has_owner WM_S0 ;;
icewm)
    # Its own preferences directory, so that no user settings apply.
    mkdir -p "$workdir/icewm"
    ICEWM_PRIVCFG="$workdir/icewm" icewm >"$workdir/wm.log" 2>&1 &
    pids+=($!)
    wait_for icewm has_owner WM_S0
    # The taskbar takes its strip off the 768 rows of the work area once it
    # is up.
    wait_for "icewm's taskbar" sh -c \
        'xprop -root _NET_WORKAREA | grep -qE "= 0, 0, 1024, ([0-6][0-9][0-9]|7[0-5][0-9]|76[0-7])(,|$)"' ;;
xfwm4)
    # xfwm4 reads its settings through xfconf, on a D-Bus bus of its own
    # that ends with the session.
    dbus-daemon --session --fork --print-pid 4 --print-address 5 4>"$workdir/dbus.pid" \
        5>"$workdir/dbus.address"
    pids+=("$(cat "$workdir/dbus.pid")")
    on=on
    [ "$compositor" = none ] && on=off
    DBUS_SESSION_BUS_ADDRESS=$(cat "$workdir/dbus.address") NO_AT_BRIDGE=1 \
        xfwm4 --compositor=$on --sm-client-disable >"$workdir/wm.log" 2>&1 &
    pids+=($!)
    wait_for xfwm4 has_owner WM_S0
    [ "$compositor" = none ] || compositor=xfwm4 ;;
none) ;;
*) echo "session.sh: unknown window manager $wm" >&2; exit 2 ;;
esac

if [ "$compositor" = xcompmgr ]; then
    xcompmgr >"$workdir/xcompmgr.log" 2>&1 &
    pids+=($!)
    export SESSION_COMPOSITOR_PID=$!
    wait_for xcompmgr has_owner _NET_WM_CM_S0
elif [ "$compositor" = xfwm4 ]; then
    wait_for "xfwm4's compositor" has_owner _NET_WM_CM_S0
fi

unset WAYLAND_DISPLAY
mkdir -m 700 "$workdir/runtime"
export XDG_RUNTIME_DIR=$workdir/runtime
export QT_QPA_PLATFORM=xcb
export SESSION_WM=$wm SESSION_COMPOSITOR=$compositor
set +e
"$@"
status=$?
set -e
exit "$status"
