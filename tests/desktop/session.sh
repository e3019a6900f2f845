#!/usr/bin/env bash
# Runs a command inside a throw-away X desktop: Xvfb on a free display
# number, a window manager and a compositor.
#   session.sh [--dpi N] [--wm openbox|icewm|xfwm4|none] [--no-compositor] COMMAND [ARGS...]
# xfwm4 brings its own compositor instead of xcompmgr. The command finds the
# desktop's colour in SESSION_DESKTOP ("r g b").
# Prints the desktop's logs when the command fails.
set -euo pipefail
. "$(dirname "$0")/../harness/session.sh"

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
harness_begin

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

# -noreset: without it Xvfb resets whenever its last client leaves, and
# loses the desktop colour. Without an explicit dpi Xvfb reports about 100,
# which high-DPI scaling turns into a scale factor of 1.04.
exec 3>"$work/display"
harness_start xvfb Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi "$dpi" -nolisten tcp -noreset
export SESSION_XSERVER_PID=$(harness_pid xvfb)
exec 3>&-
harness_wait "X display from Xvfb" 10 test -s "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"

# Qt 6 takes its dpi from Xft.dpi rather than from the X server.
echo "Xft.dpi: $dpi" | xrdb -merge -nocpp
# As a root pixmap (_XROOTPMAP_ID), which the compositor paints too; a plain
# root colour it would cover with its own grey.
read -r r g b < <(python3 -c 'from harness.panel import DESKTOP; print(*DESKTOP)')
export SESSION_DESKTOP="$r $g $b"
printf "P6 1 1 255\n\\x$(printf %02x "$r")\\x$(printf %02x "$g")\\x$(printf %02x "$b")" >"$work/desktop.ppm"
feh --no-fehbg --bg-tile "$work/desktop.ppm"

case "$wm" in
openbox)
    harness_start wm openbox --sm-disable
    harness_wait "openbox on screen 0" 10 has_owner WM_S0 ;;
icewm)
    # Its own preferences directory, so that no user settings apply.
    mkdir -p "$work/icewm"
    ICEWM_PRIVCFG="$work/icewm" harness_start wm icewm
    harness_wait "icewm on screen 0" 10 has_owner WM_S0
    # The taskbar takes its strip off the 768 rows of the work area once it
    # is up.
    harness_wait "icewm's taskbar" 10 sh -c \
        'xprop -root _NET_WORKAREA | grep -qE "= 0, 0, 1024, ([0-6][0-9][0-9]|7[0-5][0-9]|76[0-7])(,|$)"' ;;
xfwm4)
    # xfwm4 reads its settings through xfconf, on a D-Bus bus of its own.
    harness_start session-bus dbus-daemon --session --nofork --address="unix:path=$work/session_bus"
    harness_wait "xfwm4's session bus" 10 test -S "$work/session_bus"
    on=on
    [ "$compositor" = none ] && on=off
    DBUS_SESSION_BUS_ADDRESS=unix:path=$work/session_bus NO_AT_BRIDGE=1 \
        harness_start wm xfwm4 --compositor=$on --sm-client-disable
    harness_wait "xfwm4 on screen 0" 10 has_owner WM_S0
    [ "$compositor" = none ] || compositor=xfwm4 ;;
none) ;;
*) harness_log "unknown window manager $wm"; exit 2 ;;
esac

if [ "$compositor" = xcompmgr ]; then
    harness_start xcompmgr xcompmgr
    export SESSION_COMPOSITOR_PID=$(harness_pid xcompmgr)
    harness_wait "xcompmgr on screen 0" 10 has_owner _NET_WM_CM_S0
elif [ "$compositor" = xfwm4 ]; then
    harness_wait "xfwm4's compositor" 10 has_owner _NET_WM_CM_S0
fi

unset WAYLAND_DISPLAY
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
export QT_QPA_PLATFORM=xcb
export SESSION_WM=$wm SESSION_COMPOSITOR=$compositor
harness_run "$@"
