# What every desktop session script needs, sourced by each:
#   . "$(dirname "$0")/../harness/session.sh"
#   harness_begin                        work folder ($work), cleanup on exit
#   harness_start NAME COMMAND...        a child in the background, its output in $work/NAME.log
#   harness_wait WHAT SECONDS COMMAND... until COMMAND succeeds; else says why, with the logs, and fails
#   harness_kill NAME                    ends a child early, with its own children
#   harness_buses                        a private D-Bus session bus and system bus
#   harness_run COMMAND...               runs the test itself, within $HARNESS_SECONDS, and ends with its status
#   harness_wait_pid PID SECONDS WHAT    a child's status once it ends; fails the test if it goes on
#   harness_evidence WHAT                says what the display shows: the keyboard's window and a screenshot
# and, for checkers written in shell, check, fail, abort and finish, which
# count and print as the Python drivers do (harness/checks.py), and within.
# Children end in the reverse order of their start; when the test fails, the
# tail of every log is printed.

harness_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The drivers import the harness as the package "harness".
export PYTHONPATH=$(dirname "$harness_dir")${PYTHONPATH:+:$PYTHONPATH}

harness_names=()
harness_pids=()
harness_cleanups=()
status=1

harness_log() { echo "harness: $*" >&2; }

# Where a test that gives up leaves its screenshots: beside ctest's logs
# (ctest runs a test in its build folder), kept after the test.
export HARNESS_EVIDENCE=${HARNESS_EVIDENCE:-$PWD/evidence}

# Says what the display shows at a failure: which window has the keyboard,
# which windows are shown, and a screenshot kept in $HARNESS_EVIDENCE,
# so that a failure on CI can be read without running it again.
harness_evidence() {
    local file focus
    mkdir -p "$HARNESS_EVIDENCE"
    file=$HARNESS_EVIDENCE/$(basename "$0" .sh)-$(date +%Y%m%d-%H%M%S)-$$.png
    if [ -n "${DISPLAY:-}" ]; then
        focus=$(timeout 10 xdotool getwindowfocus 2>/dev/null) || focus=""
        harness_log "$1; the keyboard is with window ${focus:-none}" \
            "(\"$(timeout 10 xdotool getwindowname "${focus:-0}" 2>/dev/null)\")"
        harness_log "windows shown:" \
            "$(timeout 10 xdotool search --onlyvisible --name '' 2>/dev/null | while read -r window; do
                printf '%s ("%s"); ' "$window" "$(timeout 10 xdotool getwindowname "$window" 2>/dev/null)"
            done)"
        timeout 30 import -window root "$file" 2>/dev/null && harness_log "the screen then: $file"
    elif [ -n "${WAYLAND_DISPLAY:-}" ]; then
        harness_log "$1"
        timeout 30 grim "$file" 2>/dev/null && harness_log "the screen then: $file"
    else
        harness_log "$1"
    fi
    return 0
}

harness_begin() {
    work=$(mktemp -d)
    chmod 755 "$work"
    trap harness_end EXIT
}

# A command to run at the end, before the children are stopped.
harness_on_exit() { harness_cleanups+=("$1"); }

harness_start() {
    local name=$1
    shift
    "$@" >>"$work/$name.log" 2>&1 &
    harness_names+=("$name")
    harness_pids+=($!)
}

harness_pid() {
    local i
    for i in "${!harness_names[@]}"; do
        [ "${harness_names[$i]}" = "$1" ] && echo "${harness_pids[$i]}"
    done
    return 0
}

harness_kill_tree() {
    local child
    kill -STOP "$1" 2>/dev/null || true
    for child in $(pgrep -P "$1"); do harness_kill_tree "$child"; done
    kill -KILL "$1" 2>/dev/null || true
}

# Ends a child and forgets it, with whatever it started.
harness_kill() {
    local i pid
    for i in "${!harness_names[@]}"; do
        [ "${harness_names[$i]}" = "$1" ] || continue
        pid=${harness_pids[$i]}
        harness_kill_tree "$pid"
        wait "$pid" 2>/dev/null || true
        unset "harness_names[$i]" "harness_pids[$i]"
    done
    harness_names=("${harness_names[@]}")
    harness_pids=("${harness_pids[@]}")
}

harness_stop() {
    local i pid
    for ((i = ${#harness_pids[@]} - 1; i >= 0; i--)); do
        pid=${harness_pids[$i]}
        kill "$pid" 2>/dev/null || continue
        for _ in $(seq 40); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -KILL "$pid" 2>/dev/null || true
    done
    # Only the children it ended: a test's own job that outlived it is not
    # waited for.
    for pid in "${harness_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}

harness_logs() {
    local log
    for log in "$work"/*.log; do
        [ -s "$log" ] || continue
        echo "--- $(basename "$log")" >&2
        tail -n 40 "$log" >&2
    done
}

harness_end() {
    local cleanup
    for cleanup in "${harness_cleanups[@]}"; do eval "$cleanup" || true; done
    harness_stop
    [ "$status" -eq 0 ] || harness_logs
    rm -rf "$work"
}

# Fails at once when a child it started has ended meanwhile: a compositor
# that died says so, rather than the test failing far from the cause.
harness_wait() {
    local what=$1 seconds=$2 i
    shift 2
    local deadline=$((SECONDS + seconds))
    while :; do
        "$@" >/dev/null 2>&1 && return 0
        for i in "${!harness_pids[@]}"; do
            if ! kill -0 "${harness_pids[$i]}" 2>/dev/null; then
                local code=0
                wait "${harness_pids[$i]}" || code=$?
                harness_log "${harness_names[$i]} ended (status $code) before $what"
                exit 1
            fi
        done
        if [ "$SECONDS" -ge "$deadline" ]; then
            harness_log "no $what within $seconds s"
            exit 1
        fi
        sleep 0.05
    done
}

# A session bus and a system bus of the test's own. The system bus lets
# anything through: GNOME Shell waits for ever on a bus that lets it send
# but not receive.
harness_buses() {
    cat >"$work/system.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/system_bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy>
</busconfig>
CONF
    # (dbus-daemon's complaint that it may not raise its file limit is
    # harmless.)
    harness_start system-bus dbus-daemon --config-file="$work/system.conf" --nofork
    harness_start session-bus dbus-daemon --session --nofork --address="unix:path=$work/session_bus"
    harness_wait "the system bus" 10 test -S "$work/system_bus"
    harness_wait "the session bus" 10 test -S "$work/session_bus"
    export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/system_bus
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/session_bus
}

# The test itself, within $HARNESS_SECONDS (set below ctest's limit for the
# test, so that a test that hangs says what was on screen before ctest ends
# it; an hour for a command run by hand, such as a full benchmark).
harness_run() {
    set +e
    "$@" &
    harness_wait_pid $! "${HARNESS_SECONDS:-3600}" "the test's end"
    status=$?
    set -e
    exit "$status"
}

# A child's exit status once it has ended. A child still running after the
# seconds given fails the test at once, with what the display shows.
harness_wait_pid() {
    local pid=$1 deadline=$((SECONDS + $2))
    while kill -0 "$pid" 2>/dev/null; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            # What the child left on screen, before it goes.
            fail "$3: not within $2 s"
            harness_evidence "$3: not within $2 s"
            harness_kill_tree "$pid"
            finish
            exit 1
        fi
        sleep 0.1
    done
    wait "$pid"
}

harness_passes=0
harness_failures=0

pass() {
    harness_passes=$((harness_passes + 1))
    echo "PASS   : $*"
}

fail() {
    harness_failures=$((harness_failures + 1))
    echo "FAIL!  : $*"
}

# A step that cannot go on: fails, says what the display shows, and ends the
# test with its closing line.
abort() {
    fail "$1"
    harness_evidence "$1"
    finish
    exit 1
}

# Counts the command's success; never fails itself, so that the checks go on.
check() {
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

# Whether the command succeeds within the seconds given; for check.
within() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# The closing line; returns the status it stands for.
finish() {
    echo "$harness_passes passed, $harness_failures failed"
    status=$((harness_failures > 0))
    return "$status"
}
