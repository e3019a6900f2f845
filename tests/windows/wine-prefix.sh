# What the Windows tests share, sourced after harness/session.sh: a Wine
# prefix of the test's own, whose processes end with the test, and settle.

harness_begin
harness_on_exit "wineserver -k 2>/dev/null"
export WINEPREFIX=$work/prefix WINEDEBUG=-all
# No Mono or Gecko installer dialogs while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset QT_QPA_PLATFORM

# Until Wine's processes have ended; bounded, as a panel left running by a
# fault would keep them for ever.
settle() { timeout 60 wineserver -w || harness_log "Wine's processes did not end within 60 s"; }

wineboot --init >/dev/null 2>&1
settle
