#!/usr/bin/env bash
# Installs a build into a fresh prefix and checks what a desktop needs there:
#   check-install.sh BUILD_DIR APP_ID
set -euo pipefail

build=$1
app=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

failed=0
fail() { echo "FAIL: $*"; failed=1; }

[ -x "$prefix/bin/water-counter" ] || fail "bin/water-counter is missing"
desktop="$prefix/share/applications/$app.desktop"
metainfo="$prefix/share/metainfo/$app.metainfo.xml"
[ -f "$desktop" ] && desktop-file-validate "$desktop" || fail "desktop entry"
[ -f "$metainfo" ] && appstreamcli validate --no-net "$metainfo" || fail "metainfo"
grep -qx "Icon=$app" "$desktop" || fail "the desktop entry names another icon"

# Each PNG's own width and height (bytes 16 to 23, big-endian) match its folder.
for size in 16 24 32 48 64 128; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/$app.png"
    if [ ! -f "$png" ]; then
        fail "$png is missing"
        continue
    fi
    read -r -a bytes < <(od -An -tu1 -j16 -N8 "$png")
    width=$(( (bytes[2] << 8) | bytes[3] ))
    height=$(( (bytes[6] << 8) | bytes[7] ))
    [ "$width" -eq "$size" ] && [ "$height" -eq "$size" ] \
        || fail "$png is ${width}x${height}"
done

# Nothing but the program and its desktop files.
unexpected=$(cd "$prefix" && find . -type f | grep -vE '^\./(bin/water-counter|share/(applications|metainfo|icons/hicolor)/)' || true)
[ -z "$unexpected" ] || fail "unexpected files installed: $unexpected"

if [ "$failed" -eq 0 ]; then
    echo "1 passed, 0 failed"
else
    echo "0 passed, 1 failed"
fi
exit "$failed"
