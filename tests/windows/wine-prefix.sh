# What the Windows tests share, sourced after harness/session.sh: a Wine
# prefix of the test's own, whose processes end with the test, settle, and
# the registry as the tests read it.

harness_begin
harness_on_exit "wineserver -k 2>/dev/null"
export WINEPREFIX=$work/prefix WINEDEBUG=-all
# No Mono or Gecko installer dialogs while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset QT_QPA_PLATFORM

# Every Windows program has a bound: one that waits on a dialog nobody sees
# fails the test at once, with what the screen shows, instead of hanging it.
# (In a job of the test's own the caller's bound on the job holds.)
wine_program=$(command -v wine)
wine() {
    local code=0
    timeout --kill-after=10 300 "$wine_program" "$@" || code=$?
    if [ "$code" -eq 124 ] && [ "$BASHPID" = "$$" ]; then
        abort "wine $(basename "${1//\\//}") ${*:2}: no end within 300 s"
    fi
    return "$code"
}

# Until Wine's processes have ended; bounded, as a panel left running by a
# fault would keep them for ever.
settle() { timeout 60 wineserver -w || harness_log "Wine's processes did not end within 60 s"; }

# A registry value's data, or nothing. reg export writes UTF-16, which keeps
# the Chinese names whole.
reg_value() {
    rm -f "$work/export.reg"
    wine reg export "$1" "$work/export.reg" /y >/dev/null 2>&1 || return 0
    iconv -f UTF-16LE -t UTF-8 "$work/export.reg" | tr -d '\r' |
        sed -n "s/^\"$2\"=\"\(.*\)\"$/\1/p" | sed 's/\\"/"/g; s/\\\\/\\/g'
}
has_key() { wine reg query "$1" >/dev/null 2>&1; }
no_key() { ! has_key "$1"; }

timeout 180 wineboot --init >/dev/null 2>&1
[ $? -ne 124 ] || abort "the Wine prefix is not made within 180 s"
settle

# The fonts of a Chinese Windows desktop that the panel asks for.
install_windows_fonts() {
    "$harness_dir/../windows/wine-fonts.sh" || abort "the Windows fonts are not installed"
}
