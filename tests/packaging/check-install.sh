#!/usr/bin/env bash
# Installs a build into a fresh prefix and checks what a desktop needs there:
#   check-install.sh BUILD_DIR APP_ID
set -euo pipefail
. "$(dirname "$0")/../harness/session.sh"
harness_begin

build=$1
app=$2
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

check "bin/water-counter is installed" test -x "$prefix/bin/water-counter"
desktop="$prefix/share/applications/$app.desktop"
metainfo="$prefix/share/metainfo/$app.metainfo.xml"
check "the desktop entry is valid" desktop-file-validate "$desktop"
check "the metainfo is valid" appstreamcli validate --no-net "$metainfo"
check "the desktop entry names the icon" grep -qx "Icon=$app" "$desktop"

# Each PNG's own width and height (bytes 16 to 23, big-endian) match its folder.
png_size() {
    local bytes
    read -r -a bytes < <(od -An -tu1 -j16 -N8 "$1")
    echo "$(((bytes[2] << 8) | bytes[3]))x$(((bytes[6] << 8) | bytes[7]))"
}
for size in 16 24 32 48 64 128; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/$app.png"
    check "the ${size}x${size} icon is there and that size" \
        test "$([ -f "$png" ] && png_size "$png")" = "${size}x${size}"
done

# Started at sign-in as the README says: the entry as it is, copied into
# the autostart folder and launched from there as a session does (gio
# launch: its Exec through PATH), starts the installed program.
mkdir -p "$work/config/autostart"
cp "$desktop" "$work/config/autostart/"
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen PATH="$prefix/bin:$PATH" \
    gio launch "$work/config/autostart/$app.desktop" >/dev/null 2>&1
installed_running() {
    local pid
    for pid in $(pgrep -x water-counter); do
        [ "$(readlink "/proc/$pid/exe")" = "$prefix/bin/water-counter" ] && echo "$pid"
    done
    return 0
}
started() { [ -n "$(installed_running)" ]; }
check "the desktop entry in ~/.config/autostart starts the program" within 20 started
installed_running | xargs -r kill 2>/dev/null || true

# The layer-shell module, where a build has one, is found where it was
# installed: the program opens it when it finds a Wayland display.
module=$(cd "$prefix" && find . -name water-counter-layer-shell.so)
if [ -n "$module" ]; then
    opened=$(env -u DISPLAY -u QT_QPA_PLATFORM -u QT_WAYLAND_SHELL_INTEGRATION \
        WAYLAND_DISPLAY=none-such LD_DEBUG=files "$prefix/bin/water-counter" 2>&1 | grep -c "calling init: .*water-counter-layer-shell.so" || true)
    check "the program opens its layer-shell module ($module)" test "$opened" -ge 1
fi

# Nothing but the program, its module and its desktop files.
unexpected=$(cd "$prefix" && find . -type f | grep -vE '^\./(bin/water-counter|lib(/[^/]+)?/water-counter/water-counter-layer-shell\.so|share/(applications|metainfo|icons/hicolor)/)' || true)
check "nothing else is installed: ${unexpected:-nothing}" test -z "$unexpected"
finish
