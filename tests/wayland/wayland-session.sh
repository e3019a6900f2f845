#!/usr/bin/env bash
# Runs wayland.py against a program in a throw-away sway (headless, software
# rendering). sway refuses to run as root, so when run as root sway runs as
# an unprivileged user made for the purpose; the test and the program reach
# its socket as whoever runs this.
#   wayland-session.sh WATER_COUNTER layer|window|scaled|outputs
# (see wayland.py); with scaled the output's scale is 2; with outputs a
# second output at scale 2 lies to the right of the first.
#   wayland-session.sh WATER_COUNTER bench BENCH_WINDOW [RUNS]
# runs the start-up benchmark, bench/wayland-start.py, instead.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../harness/session.sh"

program=$(realpath "$1")
mode=$2
user=water-counter-test
if [ "$(id -u)" -eq 0 ]; then
    id "$user" >/dev/null 2>&1 || useradd --system --create-home --shell /usr/sbin/nologin "$user"
    as_user=(runuser -u "$user" --)
else
    user=$(id -un)
    as_user=()
fi
harness_begin

read -r r g b < <(python3 -c 'from harness.panel import DESKTOP; print(*DESKTOP)')
background="bg #$(printf %02x%02x%02x "$r" "$g" "$b") solid_color"
outputs=1
scale=1
debug=()
case "$mode" in
scaled) scale=2 ;;
# A second output to the right, at scale 2. sway 1.7 then leaves strips of
# where a surface was on that output (trails of the panel's edges along a
# drag, pieces of its earlier place) until it next draws that part; a full
# redraw shows exactly the panel. Drawing each frame whole, it shows the
# program's surfaces as they are.
outputs)
    outputs=2
    debug=(-D damage=rerender)
    ;;
esac
cat >"$work/config" <<CONFIG
xwayland disable
output HEADLESS-1 resolution $((1024 * scale))x$((768 * scale)) position 0 0 scale $scale $background
output HEADLESS-2 resolution 2048x1536 position 1024 0 scale 2 $background
default_border none
CONFIG
chmod a+r "$work/config"
mkdir -m 700 "$work/runtime"
chown "$user" "$work/runtime"

export XDG_RUNTIME_DIR=$work/runtime
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
harness_start sway "${as_user[@]}" env XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WLR_BACKENDS=headless \
    WLR_HEADLESS_OUTPUTS=$outputs WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway "${debug[@]}" -c "$work/config"
harness_wait "sway's socket and IPC" 10 sh -c \
    'ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock && test -S "$XDG_RUNTIME_DIR/wayland-1"'
sock=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock)

# As in a Wayland session: Qt picks its Wayland platform by itself.
export WAYLAND_DISPLAY=wayland-1 SWAYSOCK=$sock XDG_SESSION_TYPE=wayland
if [ "$mode" = bench ]; then
    harness_run /usr/bin/python3 "$here/../../bench/wayland-start.py" "$program" "$mode" "${@:3}"
else
    harness_run /usr/bin/python3 "$here/wayland.py" "$program" "$mode"
fi
