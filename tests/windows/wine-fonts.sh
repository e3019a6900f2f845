#!/usr/bin/env bash
# Makes the Wine prefix $WINEPREFIX if need be and installs into it the fonts
# of a Chinese Windows desktop that the panel asks for (standin-fonts.py), as
# Windows installs fonts: the files in its Fonts folder, each with its entry.
#   WINEPREFIX=... wine-fonts.sh
# Wine needs an X display for any program, so without one it gets a
# throw-away Xvfb.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi
registry=$(mktemp --suffix=.reg)
trap 'rm -f "$registry"' EXIT
timeout 180 wineboot --init >/dev/null 2>&1
python3 "$here/standin-fonts.py" "$WINEPREFIX/drive_c/windows/Fonts" "$registry"
timeout 60 wine regedit /S "$(realpath "$registry" | sed 's|/|\\|g; s|^|Z:|')"
timeout 60 wineserver -w
