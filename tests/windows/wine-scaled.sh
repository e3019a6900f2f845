#!/usr/bin/env bash
# The Windows program at 150 % under Wine: Windows' own scale (the
# prefix's LogPixels, 144 dpi) on an X screen of the same dpi, where the
# panel is 338 × 338 pixels and dragged exactly. Run inside session.sh's X
# desktop at 144 dpi:
#   session.sh --dpi 144 wine-scaled.sh PROGRAM_FOLDER TST_DESKTOP
# Prints Qt Test's lines for the desktop test and its own checks.
set -uo pipefail
folder=$1
tst_desktop=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../harness/session.sh"
. "$here/wine-prefix.sh"

# As the Settings app's scale writes it.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null
check "Windows' scale is set to 150 %" test $? -eq 0
wineserver -k
settle
install_windows_fonts
DESKTOP_TEST_PROGRAM="wine" DESKTOP_TEST_ARGUMENTS="$(realpath "$folder")/water-counter.exe" \
    "$tst_desktop" panelSizeFollowsScreenScale leftDragMovesThePanel burstDragLandsUnderTheCursor \
    closeButtonEndsWithStatusZero
check "the desktop test passes at 150 %" test $? -eq 0
finish
