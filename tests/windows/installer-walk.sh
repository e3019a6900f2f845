# What the installer test sees of the screen and how it walks an installer's
# pages, sourced by installer-test.sh: the panels shown and which window has
# the keyboard, in the X server and in Windows, and keys sent only to the
# window and the page they are for. Uses installer-test.sh's $work, $exe and
# in_language, and the harness's checks.

# The Unix processes of panels started from the installed program, in this
# test's Wine prefix: another test's panels have the same Windows path.
panels() {
    local pid args
    ps -eo pid=,args= | while read -r pid args; do
        [ "$args" = "$exe" ] && tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
            echo "$pid"
    done
}
# A panel on screen: a window of such a process is shown.
panel_shown() {
    local pid
    for pid in $(panels); do
        [ -n "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null)" ] && return 0
    done
    return 1
}
no_panel() { [ -z "$(panels)" ]; }
panel_has_keyboard() {
    local pid focus
    focus=$(xdotool getwindowfocus 2>/dev/null) || return 1
    for pid in $(panels); do
        xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$focus" && return 0
    done
    return 1
}
gone() { ! kill -0 "$1" 2>/dev/null; }

# A shown window of that title. (NSIS's titles reach X with a space at the
# end.)
window_titled() {
    local window name
    for window in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        name=$(xdotool getwindowname "$window" 2>/dev/null)
        [ "${name% }" = "$1" ] && echo "$window" && return 0
    done
    return 1
}
titled() { window_titled "$1" >/dev/null; }
# Keeps the id of the window it saw in $window: a second search can miss a
# window that X is remapping.
found_titled() { window=$(window_titled "$1"); }
# The installer's page as Windows has it (see page.c), and the last one,
# ready for its key.
page_shown() { wine "$work/page.exe" 2>/dev/null | tr -d '\r'; }
last_page() { case $(page_shown) in "finish: "*" | next") ;; *) false ;; esac; }


# A key goes to the installer only once its window has the keyboard, and the
# next key only once the page has changed: a window that comes up late (a
# panel that the previous step started) would take it otherwise.
# has_keyboard WINDOW TITLE: the X server's focus, and Windows' foreground
# window, which Wine sets a moment later.
foreground() { wine "$work/foreground.exe" 2>/dev/null | tr -d '\r'; }
has_keyboard() {
    local title
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && title=$(foreground) && [ "${title% }" = "$2" ]
}
# A page whose button that goes on takes the key (not the one that shows
# the install under way), and any page but the one given.
ready_page() { local page; page=$(page_shown) && [ "${page% | next}" != "$page" ] && echo "$page"; }
on_other_page() { local now; now=$(page_shown) && [ -n "$now" ] && [ "$now" != "$1" ]; }
# As a user clicks the window to type into, on its page's header, which
# holds no control: while another has the keyboard. (Wine keeps a panel in
# the foreground that asked for it last against the window manager's
# activation alone.)
activated() {
    has_keyboard "$1" "$2" ||
        { timeout 10 xdotool mousemove --window "$1" 150 12 click 1 >/dev/null 2>&1; false; }
}
# A key typed on the X server's own keyboard, as a user types, to the window
# that has it (checked before). Not to a window by its id: xdotool then
# sends the press through the keyboard while that window has the focus and
# the release as a message once it no longer has (the installer's page
# turned, its window gone), which leaves the key held and repeating into
# the next window that gets the focus.
type_key() { xdotool key "$1"; }
# press WINDOW TITLE KEY STEP: the key on the page shown, and the next page
# (the installer's pid in $installer).
# Under Wine a panel in the foreground before takes the foreground back now
# and then as the installer changes its page, and the installer then drops
# a key that comes meanwhile: only then, with the page unchanged and the
# keyboard seen elsewhere, is the key sent again, to the same page.
press() {
    local page attempt
    for attempt in 1 2 3; do
        within 30 activated "$1" "$2" ||
            abort "$4: the installer's window $1 does not have the keyboard (Windows' foreground: \"$(foreground)\")"
        within 30 ready_page >/dev/null ||
            abort "$4: the installer shows no page that takes a key (it shows \"$(page_shown)\")"
        page=$(ready_page)
        has_keyboard "$1" "$2" || continue
        type_key "$3"
        within 20 on_other_page "$page" && return 0
        if gone "$installer"; then
            wait "$installer"
            abort "$4: after $3 the installer ended, with status $?"
        fi
        has_keyboard "$1" "$2" && abort "$4: $3 leaves the installer on the same page, which has the keyboard"
        harness_log "$4: $3 came while \"$(foreground)\" had the keyboard; the page is the same: sent again"
    done
    abort "$4: $3 leaves the installer on the same page $attempt times (Windows' foreground: \"$(foreground)\")"
}

# Walks an installer's pages with Return alone and waits for it to end, and
# for the panel that its last page starts:
#   walk LOCALE SETUP TITLE
walk() {
    local installer window attempt
    in_language "$1" wine "$2" &
    installer=$!
    window=""
    within 60 found_titled "$3" || abort "the installer's window \"$3\" does not open"
    press "$window" "$3" Return "the installer's first page"
    press "$window" "$3" Return "the installer's second page"
    check "the installer reaches its last page" within 120 last_page
    # Return on the last page ends the installer, sent again as on the
    # others only where it came while another window had the keyboard.
    for attempt in 1 2 3; do
        within 30 activated "$window" "$3" || abort "the installer's last page: its window does not have the keyboard"
        type_key Return
        within 20 gone "$installer" && break
        has_keyboard "$window" "$3" && break
        harness_log "the installer's last page: Return came while \"$(foreground)\" had the keyboard: sent again"
    done
    harness_wait_pid "$installer" 60 "end of the installer after its last page"
    check "its last page's Start now starts the panel" within 60 panel_shown
    # Wine gives the new panel the keyboard a moment after it shows: waited
    # for, so that it cannot take the keys meant for the next window.
    within 60 panel_has_keyboard || abort "the panel that the last page started does not get the keyboard"
}
