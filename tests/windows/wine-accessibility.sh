#!/usr/bin/env bash
# What a Windows screen reader (Narrator, NVDA) gets of the panel, under
# Wine: the window found by its caption and its buttons by their names
# through UI Automation (uiaclient.c), and one notification with the new
# caption for each change of the count, by mouse and by keyboard. Wine
# raises no notification to a client; it logs each call of
# UiaRaiseNotificationEvent under WINEDEBUG=+uiautomation, which is what is
# read here. Run inside session.sh's X desktop:
#   session.sh wine-accessibility.sh PROGRAM_FOLDER
# Prints a line for each check.
set -uo pipefail
folder=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../harness/session.sh"
. "$here/wine-prefix.sh"

x86_64-w64-mingw32-gcc -O2 -municode -o "$work/uiaclient.exe" "$here/uiaclient.c" \
    -lole32 -loleaut32 -luuid || exit 1

WINEDEBUG=+uiautomation harness_start panel wine "$folder/water-counter.exe"
panel=$(harness_pid panel)

# The panel as a screen reader meets it; its first request is also what
# turns on the program's accessibility.
wine "$work/uiaclient.exe" "今天第" 60 | tr -d '\r' >"$work/tree"
# (Wine gives the window's own control type, a pane, where Windows takes the
# program's, a window: only the name is checked.)
check "UI Automation finds the panel by its caption" test "$(head -n 1 "$work/tree" | cut -d ' ' -f 2)" = 今天第0杯水
for name in 加一杯 清零 退出; do
    check "UI Automation finds the button $name" grep -q "^button $name " "$work/tree"
done
[ "$harness_failures" -eq 0 ] || { cat "$work/tree"; abort "the panel's tree is not as a screen reader needs it"; }

# The centre of a button, in the X screen's pixels (Wine's screen is the
# X screen, at 96 dpi).
centre() { awk -v name="$1" '$1 == "button" && $2 == name { print int(($3 + $5) / 2), int(($4 + $6) / 2) }' "$work/tree"; }
# The captions announced so far, in order, one a line.
announced() { python3 "$here/notifications.py" "$work/panel.log"; }
announcements_are() {
    local expected
    expected=$(printf '%s\n' "$@")
    [ "$(announced)" = "$expected" ]
}

window=$(xdotool search --onlyvisible --classname water-counter.exe | head -n 1)
# A click on a button, once the pointer is over the panel's window (or the
# window manager's frame around it).
under_pointer() {
    local top
    top=$(xdotool getmouselocation --shell 2>/dev/null | sed -n 's/^WINDOW=//p')
    [ -n "$top" ] && { [ "$top" = "$window" ] ||
        xwininfo -tree -id "$top" 2>/dev/null | grep -q "^ *$(printf '0x%x' "$window") "; }
}
click_on() {
    local x y
    read -r x y <<<"$(centre "$1")"
    xdotool mousemove "$x" "$y"
    within 10 under_pointer || abort "the pointer at ($x, $y) is not over the panel (${window:-no window})"
    xdotool click 1
}

click_on 加一杯
check "a click on ✚ announces the new count, once" within 20 announcements_are 今天第1杯水

# The keyboard: Tab to ✚, Space; Tab to 〇, Return. Each key goes to the
# panel, which has the keyboard once it was clicked.
has_keyboard() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]; }
within 20 has_keyboard || abort "the panel (${window:-no window}) does not have the keyboard"
xdotool key Tab space
check "Space on ✚ announces the new count, once" within 20 announcements_are 今天第1杯水 今天第2杯水
has_keyboard || abort "the panel lost the keyboard"
xdotool key Tab Return
check "Return on 〇 announces the count cleared, once" \
    within 20 announcements_are 今天第1杯水 今天第2杯水 今天第0杯水
if [ "$harness_failures" -gt 0 ]; then
    echo "the notifications raised:" >&2
    announced >&2
fi

click_on 退出
harness_wait_pid "$panel" 30 "the panel's end after ×"
wait "$panel"
check "× ends the panel with status 0" test $? -eq 0
check "no count was announced twice" announcements_are 今天第1杯水 今天第2杯水 今天第0杯水
finish
