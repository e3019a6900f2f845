#!/usr/bin/env bash
# Runs wayland.py against a program in a throw-away sway (headless, software
# rendering). sway refuses to run as root, so when run as root both run as
# an unprivileged user made for the purpose.
#   wayland-session.sh WATER_COUNTER layer|window|scaled
# (see wayland.py); with scaled the output's scale is 2.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
user=water-counter-test
if [ "$(id -u)" -eq 0 ]; then
    id "$user" >/dev/null 2>&1 || useradd --system --create-home --shell /usr/sbin/nologin "$user"
    as_user=(runuser -u "$user" --)
else
    user=$(id -un)
    as_user=()
fi

# The user may not reach the build tree (under /root, say): the program, the
# test and the compositor's set-up go into a folder of their own.
workdir=$(mktemp -d)
sway_pid=
status=1
cleanup() {
    [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null
    wait 2>/dev/null || true
    if [ "$status" -ne 0 ] && [ -s "$workdir/sway.log" ]; then
        echo "--- sway.log" >&2
        tail -n 30 "$workdir/sway.log" >&2
    fi
    rm -rf "$workdir"
}
trap cleanup EXIT
chmod 755 "$workdir"
cp "$1" "$workdir/water-counter"
mode=$2
cp "$here/wayland.py" "$here/wire.py" "$here/above.py" "$here/helper.py" "$here/../desktop/checks.py" "$workdir/"
scale=1
[ "$mode" = scaled ] && scale=2
cat >"$workdir/config" <<CONFIG
xwayland disable
output HEADLESS-1 resolution $((1024 * scale))x$((768 * scale)) position 0 0 scale $scale bg #5f87af solid_color
default_border none
CONFIG
chmod -R a+rX "$workdir"
mkdir -m 700 "$workdir/runtime"
chown "$user" "$workdir/runtime"

export XDG_RUNTIME_DIR=$workdir/runtime WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_RENDERER=pixman
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
"${as_user[@]}" env XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$workdir/config" \
    >"$workdir/sway.log" 2>&1 &
sway_pid=$!
for _ in $(seq 200); do
    ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock >/dev/null 2>&1 && [ -S "$XDG_RUNTIME_DIR/wayland-1" ] && break
    sleep 0.05
done
sock=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null || true)
[ -n "$sock" ] || { echo "sway did not start" >&2; exit 1; }

set +e
# As in a Wayland session: Qt picks its Wayland platform by itself.
"${as_user[@]}" env XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WAYLAND_DISPLAY=wayland-1 SWAYSOCK="$sock" \
    XDG_SESSION_TYPE=wayland /usr/bin/python3 "$workdir/wayland.py" "$workdir/water-counter" "$mode"
status=$?
set -e
exit "$status"
