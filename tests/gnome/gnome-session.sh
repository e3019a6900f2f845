#!/usr/bin/env bash
# Runs gnome.py against a program in a throw-away GNOME Shell: headless, on
# Wayland with a virtual monitor, on a D-Bus session of its own.
#   gnome-session.sh WATER_COUNTER
# GNOME Shell wants a system bus: a private one here. It runs as whoever runs
# this, root in CI (it then says so in a notification).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${GNOME_SESSION_INNER:-}" ]; then
    exec env GNOME_SESSION_INNER=1 dbus-run-session -- "$0" "$@"
fi

workdir=$(mktemp -d)
pids=()
shell_pid=
status=1
cleanup() {
    # The shell's own children first: a child it forked and that hung
    # outlives it otherwise.
    [ -n "$shell_pid" ] && { pkill -KILL -P "$shell_pid" -x gnome-shell || true; }
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ "$status" -ne 0 ] && [ -s "$workdir/shell.log" ]; then
        echo "--- shell.log" >&2
        tail -n 30 "$workdir/shell.log" >&2
    fi
    rm -rf "$workdir"
}
trap cleanup EXIT
mkdir -m 700 "$workdir/runtime"
export XDG_RUNTIME_DIR=$workdir/runtime HOME=$workdir XDG_CONFIG_HOME=$workdir/config
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY

cat >"$workdir/system.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$workdir/system_bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy>
</busconfig>
CONF
dbus-daemon --config-file="$workdir/system.conf" --nofork 2>/dev/null &
pids+=($!)
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$workdir/system_bus
for _ in $(seq 100); do
    [ -S "$workdir/system_bus" ] && break
    sleep 0.05
done

# A plain background. With the default picture, which the shell loads while
# it starts, its start-up fork (see below) hung in 3 of 30 starts here;
# without it, in 1 of 50.
gsettings set org.gnome.desktop.background picture-options none
gnome-shell --headless --wayland --virtual-monitor 1280x800 >"$workdir/shell.log" 2>&1 &
shell_pid=$!
pids+=($shell_pid)
# Ready once the shell has started (it says so) and its Xwayland display is
# reserved: the display whose lock file names the shell, and the key in the
# runtime folder.
display=
deadline=$((SECONDS + 60))
while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$shell_pid" 2>/dev/null; do
    if [ -z "$display" ]; then
        for lock in /tmp/.X*-lock; do
            [ -f "$lock" ] && [ "$(tr -d ' \n' <"$lock")" = "$shell_pid" ] || continue
            number=${lock#/tmp/.X}
            number=${number%-lock}
            if [ -z "$display" ] || [ "$number" -lt "${display#:}" ]; then display=:$number; fi
        done
    fi
    [ -n "$display" ] && [ -S "$XDG_RUNTIME_DIR/wayland-0" ] && ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* >/dev/null 2>&1 \
        && grep -q "GNOME Shell started" "$workdir/shell.log" && break
    sleep 0.05
done
if ! grep -q "GNOME Shell started" "$workdir/shell.log"; then
    # GNOME Shell 43 starts ibus-daemon by forking and then running
    # JavaScript in the child, which now and then hangs there before it can
    # run the program; the shell then waits for it for ever. Nothing of the
    # panel has been tried: the test counts as skipped, not passed.
    if pgrep -P "$shell_pid" -x gnome-shell >/dev/null; then
        echo "SKIP   : GNOME Shell hung while starting, in a child it forked and never ran" >&2
        status=77
        exit 77
    fi
    echo "GNOME Shell did not start" >&2
    exit 1
fi

set +e
DISPLAY=$display XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* | head -n 1) WAYLAND_DISPLAY=wayland-0 \
    XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME /usr/bin/python3 "$here/gnome.py" "$1"
status=$?
set -e
exit "$status"
