#!/usr/bin/env bash
# Runs gnome.py against a program in a throw-away GNOME Shell: headless, on
# Wayland with a virtual monitor, on D-Bus buses of its own.
#   gnome-session.sh WATER_COUNTER [scaled|scaled-early|pointers]
# With scaled, the monitor's scale is 2 and gnome-settings-daemon's XSETTINGS
# run, as in every GNOME session: Xwayland's Xft.dpi is then 192. With
# scaled-early the program starts before them, as the first X11 program of a
# session may (gnome.py starts them once the panel is up). With pointers,
# PipeWire runs, for the screen cast that a remote desktop's positions need.
# It runs as whoever runs this, root in CI (the shell then says so in a
# notification).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../harness/session.sh"
harness_begin
# Before the buses: the settings service they start keeps its settings there.
export HOME=$work XDG_CONFIG_HOME=$work/config
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY
harness_buses

monitor=1280x800
if [ "${2:-}" = scaled ] || [ "${2:-}" = scaled-early ]; then
    monitor=2560x1600
    gsettings set org.gnome.desktop.interface scaling-factor 2
    export HARNESS_SCALE=2
fi

# A plain background. With the default picture, which the shell loads while
# it starts, its start-up fork (below) hangs more often.
gsettings set org.gnome.desktop.background picture-options none

# The display number of the shell's Xwayland: the lock file that names the
# shell's pid.
xwayland_display() {
    local lock number found=
    for lock in /tmp/.X*-lock; do
        [ -f "$lock" ] && [ "$(tr -d ' \n' <"$lock")" = "$1" ] || continue
        number=${lock#/tmp/.X}
        number=${number%-lock}
        if [ -z "$found" ] || [ "$number" -lt "$found" ]; then found=$number; fi
    done
    [ -n "$found" ] && echo ":$found"
}

# Ready once the shell says it has started, its Wayland socket is there and
# its Xwayland display is reserved with a key in the runtime folder.
shell_ready() {
    grep -q "GNOME Shell started" "$work/$1.log" && [ -S "$XDG_RUNTIME_DIR/wayland-0" ] \
        && ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* && xwayland_display "$2"
}

# GNOME Shell 43 starts ibus-daemon by forking and then running JavaScript
# in the child, which now and then deadlocks there (on GLib's type lock)
# before it can run the program; the shell then waits for it for ever. That
# hang, and only that, is met with a fresh shell: the panel has not been
# started yet, and every run tests GNOME.
for attempt in 1 2 3; do
    # A runtime folder of its own, free of an earlier shell's sockets.
    export XDG_RUNTIME_DIR=$work/runtime-$attempt
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    harness_start "shell-$attempt" gnome-shell --headless --wayland --virtual-monitor "$monitor"
    shell=$(harness_pid "shell-$attempt")
    deadline=$((SECONDS + 60))
    until shell_ready "shell-$attempt" "$shell" >/dev/null 2>&1; do
        if ! kill -0 "$shell" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then break; fi
        sleep 0.05
    done
    shell_ready "shell-$attempt" "$shell" >/dev/null 2>&1 && break
    if kill -0 "$shell" 2>/dev/null && pgrep -P "$shell" -x gnome-shell >/dev/null; then
        harness_log "GNOME Shell hung while starting (start $attempt), in a child it forked and never ran"
        harness_kill "shell-$attempt"
        continue
    fi
    harness_log "GNOME Shell did not start (start $attempt)"
    exit 1
done
shell_ready "shell-$attempt" "$shell" >/dev/null 2>&1 || { harness_log "GNOME Shell hung at each of 3 starts"; exit 1; }

# Positions from a remote desktop need a screen cast, which needs PipeWire.
if [ "${2:-}" = pointers ]; then
    harness_start pipewire pipewire
fi
export DISPLAY=$(xwayland_display "$shell")
export XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* | head -n 1)
export WAYLAND_DISPLAY=wayland-0 XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
if [ "${2:-}" = scaled ]; then
    harness_start xsettings /usr/libexec/gsd-xsettings
    harness_wait "gsd-xsettings' Xft.dpi of 192" 30 sh -c 'xrdb -query | grep -q "^Xft.dpi:[[:space:]]*192"'
fi
harness_run /usr/bin/python3 "$here/gnome.py" "$(realpath "$1")" "${2:-}"
