#!/usr/bin/env bash
# Runs kwin.py against a program in a throw-away KDE Plasma compositor: KWin
# on Wayland, virtual (headless), on a D-Bus session of its own.
#   kwin-session.sh WATER_COUNTER
# KWin's binary carries a file capability that exec refuses in a sandbox; a
# plain copy runs. The environment lets the test use KWin's fake input and
# screenshots without the permissions a desktop file would grant.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${KWIN_SESSION_INNER:-}" ]; then
    exec env KWIN_SESSION_INNER=1 dbus-run-session -- "$0" "$@"
fi

workdir=$(mktemp -d)
kwin_pid=
status=1
cleanup() {
    [ -n "$kwin_pid" ] && kill "$kwin_pid" 2>/dev/null
    wait 2>/dev/null || true
    if [ "$status" -ne 0 ] && [ -s "$workdir/kwin.log" ]; then
        echo "--- kwin.log" >&2
        tail -n 30 "$workdir/kwin.log" >&2
    fi
    rm -rf "$workdir"
}
trap cleanup EXIT
cp "$(command -v kwin_wayland)" "$workdir/kwin_wayland"
mkdir -m 700 "$workdir/runtime"
export XDG_RUNTIME_DIR=$workdir/runtime HOME=$workdir XDG_CONFIG_HOME=$workdir/config
unset DISPLAY WAYLAND_DISPLAY
KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 QT_QPA_PLATFORM=offscreen \
    "$workdir/kwin_wayland" --virtual --width 1280 --height 800 --no-lockscreen --socket wayland-kwin \
    >"$workdir/kwin.log" 2>&1 &
kwin_pid=$!
for _ in $(seq 200); do
    [ -S "$XDG_RUNTIME_DIR/wayland-kwin" ] && gdbus introspect --session --dest org.kde.KWin \
        --object-path /org/kde/KWin/ScreenShot2 >/dev/null 2>&1 && break
    sleep 0.05
done

set +e
WAYLAND_DISPLAY=wayland-kwin XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE \
    /usr/bin/python3 "$here/kwin.py" "$1"
status=$?
set -e
exit "$status"
