#!/usr/bin/env bash
# Runs kwin.py against a program in a throw-away KDE Plasma compositor: KWin
# on Wayland, virtual (headless), on D-Bus buses of its own.
#   kwin-session.sh WATER_COUNTER [outputs|pointers|edges|restart]
# KWin keeps its default settings (its edge barrier between outputs too).
# With outputs, pointers or edges, two outputs side by side; with restart, KWin is killed and
# started again behind the same socket.
# KWin's binary carries a file capability that exec refuses in a sandbox; a
# plain copy runs. The environment lets the test use KWin's fake input and
# screenshots without the permissions a desktop file would grant.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../harness/session.sh"
outputs=1
case "${2:-}" in outputs | pointers | edges) outputs=2 ;; esac
harness_begin
mkdir -m 700 "$work/runtime"
# Before the buses, so that what they start keeps its settings there too.
export XDG_RUNTIME_DIR=$work/runtime HOME=$work XDG_CONFIG_HOME=$work/config
unset DISPLAY WAYLAND_DISPLAY
harness_buses

mkdir -p "$work/bin" "$XDG_CONFIG_HOME"
cp "$(command -v kwin_wayland)" "$work/bin/kwin_wayland"
# With restart, as Plasma runs it: behind kwin_wayland_wrapper, which holds
# the socket and starts KWin again when it crashes.
# The wrapper names its socket itself: wayland-0, in this session's own
# runtime folder.
kwin=("$work/bin/kwin_wayland" --socket wayland-kwin)
socket=wayland-kwin
if [ "${2:-}" = restart ]; then
    kwin=(kwin_wayland_wrapper)
    socket=wayland-0
fi
export KWIN_BINARY=$work/bin/kwin_wayland
version=$("$KWIN_BINARY" --version | sed -n 's/^kwin \([0-9]*\.[0-9]*\).*/\1/p')
# KWin 6.7 in windows of an X server (below) draws its cursor about 30 times
# its size into the second output's window, over whatever is there: with two
# outputs nothing can be read back. Said, and counted as skipped (77).
if [ "$outputs" -gt 1 ] && [ "${version%%.*}" -eq 6 ] && [ "${version#*.}" -ge 7 ]; then
    echo "SKIP   : KWin $version draws its cursor 30 times its size over its second output's window"
    status=77
    exit 77
fi
# KWin 6 on its virtual backend without a GPU composites with QPainter and
# offers no screenshots. In windows of an X server of its own it shows there
# what it composites, and the test reads them back (kwin.py).
backend=(--virtual)
screenshots="gdbus introspect --session --dest org.kde.KWin --object-path /org/kde/KWin/ScreenShot2"
if [ "${version%%.*}" -ge 6 ]; then
    # A strip below the windows for the X server's pointer (kwin.py). The
    # X server takes the first free display itself, so that sessions
    # started side by side never pick the same.
    exec 3>"$work/display"
    harness_start xvfb Xvfb -displayfd 3 -screen 0 "$((1280 * outputs))x816x24" -nolisten tcp
    exec 3>&-
    harness_wait "the X server for KWin's windows" 10 test -s "$work/display"
    display=$(head -n1 "$work/display")
    backend=(--x11-display ":$display")
    export KWIN_X11_DISPLAY=:$display
    screenshots="env DISPLAY=:$display xwininfo -root -children | grep -q 'KDE Wayland Compositor'"
fi
PATH=$work/bin:$PATH KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 QT_QPA_PLATFORM=offscreen \
    harness_start kwin "${kwin[@]}" "${backend[@]}" --output-count "$outputs" --width 1280 --height 800 --no-lockscreen
harness_wait "KWin's socket and a way to see its outputs" 30 sh -c \
    "test -S \"\$XDG_RUNTIME_DIR/$socket\" && $screenshots"

export WAYLAND_DISPLAY=$socket XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE
harness_run /usr/bin/python3 "$here/kwin.py" "$(realpath "$1")" "${2:-}"
