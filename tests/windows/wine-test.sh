#!/usr/bin/env bash
# Installs the Windows program for everyone with its installer under Wine,
# runs the desktop test on the installed program, then uninstalls it. Run inside
# session.sh's X desktop:
#   session.sh wine-test.sh SETUP_EXE TST_DESKTOP
# Prints Qt Test's lines for the desktop test and its own checks.
set -uo pipefail
setup=$1
tst_desktop=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../harness/session.sh"
. "$here/wine-prefix.sh"

app='C:\Program Files\Water Cup Counter'
app_unix=$WINEPREFIX/drive_c/Program\ Files/Water\ Cup\ Counter
shortcut=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Water\ Cup\ Counter.lnk
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\org.watercounter.WaterCounter'
user_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\org.watercounter.WaterCounter'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

wine "$setup" /S /AllUsers /StartNow=no /StartAtSignIn=no
check "silent install exits 0" test $? -eq 0
settle
check "the program is installed under Program Files" test -f "$app_unix/water-counter.exe"
check "the Start menu has the shortcut for everyone" test -f "$shortcut"
check "the user's own registry has no uninstall entry" no_key "$user_key"
check "nor a sign-in entry" test -z "$(reg_value "$run_key" "Water Cup Counter")"
registry=$(wine reg query "$key" /reg:64 2>/dev/null | tr -d '\r')
check "Apps & Features lists the program" grep -q 'DisplayName.*Water Cup Counter' <<<"$registry"
check "the uninstall entry shows the program's icon" \
    grep -qF "DisplayIcon    REG_SZ    \"$app\\water-counter.exe\",0" <<<"$registry"
check "the uninstall entry has a silent uninstall" \
    grep -qF "QuietUninstallString    REG_SZ    \"$app\\uninstall.exe\" /S" <<<"$registry"

# Explorer and the Start menu show the icon in the program file: the window
# icon's own picture. Its version information names it.
exe=$app_unix/water-counter.exe
grep -o '"[A-Za-z0-9+/=]*"' "$here/../../icon/icon.cpp" | tr -d '"\n' | base64 -d | tail -c +23 \
    >"$work/glass.bmp"
wrestool -x --raw --type=3 --name=1 "$exe" >"$work/resource.bmp" 2>/dev/null
check "the program file carries the glass icon" cmp -s "$work/glass.bmp" "$work/resource.bmp"
check "the program file names itself in its version information" \
    sh -c "wrestool -x --raw --type=16 '$exe' | iconv -f UTF-16LE -t UTF-8 -c | grep -q 'Water Cup Counter'"

target=$(python3 "$here/lnk_target.py" "$shortcut")
check "the shortcut starts the installed program ($target)" \
    test "$target" = "$app\\water-counter.exe"
program=$(winepath -u "$target" 2>/dev/null)

# The desktop test on the program the shortcut starts, through Wine, with
# the fonts a Chinese Windows has.
install_windows_fonts
DESKTOP_TEST_PROGRAM="wine" DESKTOP_TEST_ARGUMENTS="$program" DESKTOP_TEST_ICON_SIZE="32 x 32" \
    "$tst_desktop"
check "the desktop test passes on the installed program" test $? -eq 0

# Qt's GDI font engine, which a user may choose, with a bitmap-only colour
# emoji font installed: it starts and draws.
cat >"$work/gdi.sh" <<'SCRIPT'
#!/bin/sh
QT_QPA_PLATFORM=windows:fontengine=gdi exec wine "$@"
SCRIPT
chmod +x "$work/gdi.sh"
wineserver -k
settle
DESKTOP_TEST_PROGRAM="$work/gdi.sh" DESKTOP_TEST_ARGUMENTS="$program" \
    "$tst_desktop" panelAtStartAndAfterClicks closeButtonEndsWithStatusZero
check "with GDI's font engine and Noto Color Emoji the program draws and exits 0" test $? -eq 0

# Without any emoji font the program still starts and draws.
wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' \
    /v 'Noto Color Emoji (TrueType)' /f >/dev/null 2>&1
rm -f "$WINEPREFIX/drive_c/windows/Fonts/NotoColorEmoji.ttf"
cat >"$work/fonts.conf" <<'CONF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont><glob>*Emoji*</glob></rejectfont></selectfont>
</fontconfig>
CONF
wineserver -k
settle
FONTCONFIG_FILE=$work/fonts.conf DESKTOP_TEST_PROGRAM="wine" DESKTOP_TEST_ARGUMENTS="$program" \
    "$tst_desktop" panelAtStartAndAfterClicks closeButtonEndsWithStatusZero
check "without emoji fonts the program draws and exits 0" test $? -eq 0
wineserver -k
settle

# The uninstaller goes on from a copy of itself: spawn.exe waits for every
# process it started.
x86_64-w64-mingw32-gcc -O2 -o "$work/spawn.exe" "$here/spawn.c" -lntdll || exit 1
wine "$work/spawn.exe" --all "$app\\uninstall.exe" /S >/dev/null
check "silent uninstall exits 0" test $? -eq 0
check "the program's folder is gone" test ! -e "$app_unix"
check "the shortcut is gone" test ! -e "$shortcut"
wine reg query "$key" /reg:64 >/dev/null 2>&1
check "the uninstall entry is gone" test $? -ne 0
settle

finish
