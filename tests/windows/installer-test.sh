#!/usr/bin/env bash
# The installer's choices under Wine, as a user meets them: its language after
# Windows' display language, an install for the user alone, the start at
# sign-in, an upgrade and an uninstall over a running panel, a repair. Run
# inside session.sh's X desktop:
#   session.sh installer-test.sh WINDOWS_BUILD_DIR VERSION
# WINDOWS_BUILD_DIR is packaging/windows/build.sh's: the installer and the
# folder it installs. Prints a line for each check.
set -uo pipefail
build=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../harness/session.sh"
. "$here/wine-prefix.sh"

setup=$build/water-counter-$version-setup.exe
# A newer version of the same folder, one file changed, to see it replaced.
IFS=. read -r major minor patch <<<"$version"
newer_version=$major.$minor.$((patch + 1))
cp -r "$build/water-counter-$version" "$work/stage"
echo "Version $newer_version" >>"$work/stage/licenses/README.txt"
newer=$work/water-counter-$newer_version-setup.exe
bash "$here/../../packaging/windows/make-installer.sh" "$build" "$work/stage" "$newer_version" "$newer"

user=$(id -un)
app="C:\\users\\$user\\AppData\\Local\\Programs\\Water Cup Counter"
exe="$app\\water-counter.exe"
folder=$WINEPREFIX/drive_c/users/$user/AppData/Local/Programs/Water\ Cup\ Counter
menu=$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs
machine_menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\org.watercounter.WaterCounter'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

# Wine takes the display language and the encoding of file names from the
# locale, which the C library must have: made here for the test alone.
mkdir "$work/locales"
for locale in zh_CN zh_TW en_US de_DE; do
    localedef -i "$locale" -f UTF-8 "$work/locales/$locale.UTF-8"
done
export LOCPATH=$work/locales
in_language() {
    local locale=$1
    shift
    env LC_ALL="$locale" LANG="$locale" "$@"
}

equals() { [ "$1" = "$2" ]; }

# The Unix processes of panels started from the installed program.
panels() {
    local pid args
    ps -eo pid=,args= | while read -r pid args; do
        [ "$args" = "$exe" ] && echo "$pid"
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
# The installer's last page: the only one with its dark blue picture down
# the left.
last_page() {
    local colour red green blue
    colour=$(import -window "$1" -crop 1x1+30+200 -depth 8 txt:- 2>/dev/null |
        sed -n 's/^0,0: (\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p')
    [ -n "$colour" ] && read -r red green blue <<<"$colour" && [ "$red" -lt 40 ] && [ "$green" -lt 40 ] &&
        [ "$blue" -gt 60 ]
}

shortcuts() {
    find "$menu" "$machine_menu" -maxdepth 1 \( -name 'Water Cup Counter.lnk' -o -name '喝水杯数.lnk' \) \
        2>/dev/null | wc -l
}
shortcut_starts() { equals "$(python3 "$here/lnk_target.py" "$1" 2>/dev/null)" "$exe"; }

# The installer speaks Simplified Chinese to a Simplified Chinese Windows
# and English to any other, without asking.
for case in "zh_CN.UTF-8|喝水杯数 安装" "zh_TW.UTF-8|Water Cup Counter Setup" \
    "en_US.UTF-8|Water Cup Counter Setup" "de_DE.UTF-8|Water Cup Counter Setup"; do
    locale=${case%%|*}
    title=${case#*|}
    in_language "$locale" wine "$setup" &
    check "under $locale the installer's window is titled \"$title\"" within 60 titled "$title"
    # Ended, and Wine gone before the next start, which would otherwise
    # meet the server on its way out.
    wineserver -k
    wait
    settle
done

# A Chinese user takes the defaults with Return alone: for me only (Wine's
# user may choose, being an administrator), the folder, and Finish with
# "Start now" and "Start when I sign in" ticked.
in_language zh_CN.UTF-8 wine "$setup" &
installer=$!
within 60 titled "喝水杯数 安装"
window=$(window_titled "喝水杯数 安装")
check "the installer opens for the page walk" test -n "$window"
if [ -n "$window" ]; then
    xdotool windowactivate --sync "$window"
    xdotool key Return
    xdotool key Return
    check "the installer reaches its last page" within 120 last_page "$window"
    xdotool key Return
fi
wait "$installer"
check "the program is installed in the user's own programs folder" test -f "$folder/water-counter.exe"
check "nothing is installed under Program Files" test ! -e "$WINEPREFIX/drive_c/Program Files/Water Cup Counter"
check "the user's Start menu has the shortcut 喝水杯数" shortcut_starts "$menu/喝水杯数.lnk"
check "it is the only shortcut" equals "$(shortcuts)" 1
check "the user's own Apps & Features lists it as 喝水杯数" \
    equals "$(reg_value "HKCU\\$uninstall_key" DisplayName)" "喝水杯数"
check "the uninstall entry names the folder" equals "$(reg_value "HKCU\\$uninstall_key" InstallLocation)" "$app"
check "the machine has no uninstall entry" no_key "HKLM\\$uninstall_key"
check "Start when I sign in makes a sign-in entry for the installed program" \
    equals "$(reg_value "$run_key" "Water Cup Counter")" "\"$exe\""
check "Start now starts the panel" within 60 panel_shown

# Signing in again: Wine's session start runs the user's sign-in entries.
wineserver -k
settle
wine wineboot >/dev/null 2>&1
check "signing in starts the panel" within 60 panel_shown

# A newer version over the running panel, in English.
running=$(panels)
in_language en_US.UTF-8 wine "$newer" /S /StartNow=no
check "a newer version installs over the running panel and exits 0" test $? -eq 0
check "the panel that ran was ended" within 30 gone "$running"
check "the new files are in place" cmp -s "$folder/licenses/README.txt" "$work/stage/licenses/README.txt"
check "the panel runs again" within 60 panel_shown
check "one uninstall entry, of the newer version" \
    equals "$(reg_value "HKCU\\$uninstall_key" DisplayVersion)" "$newer_version"
check "it is named in the new install's language" \
    equals "$(reg_value "HKCU\\$uninstall_key" DisplayName)" "Water Cup Counter"
check "the machine still has no uninstall entry" no_key "HKLM\\$uninstall_key"
check "the shortcut is named in the new install's language" shortcut_starts "$menu/Water Cup Counter.lnk"
check "it is still the only shortcut" equals "$(shortcuts)" 1
check "the sign-in entry stays" equals "$(reg_value "$run_key" "Water Cup Counter")" "\"$exe\""

# The same version again repairs what was lost.
rm "$folder/Qt5Gui.dll" "$menu/Water Cup Counter.lnk"
in_language en_US.UTF-8 wine "$newer" /S /StartNow=no
check "installing the same version again exits 0" test $? -eq 0
check "it puts back a missing file" test -f "$folder/Qt5Gui.dll"
check "it puts back the shortcut" shortcut_starts "$menu/Water Cup Counter.lnk"
check "one shortcut after the repair" equals "$(shortcuts)" 1

# Uninstalled in the other language while the panel runs.
within 60 panel_shown
running=$(panels)
in_language zh_CN.UTF-8 wine "$app\\uninstall.exe" /S
check "silent uninstall over the running panel exits 0" test $? -eq 0
check "the running panel was ended" within 30 gone "$running"
# The uninstaller goes on from a copy in the temporary folder.
check "the program's folder is gone" within 60 test ! -e "$folder"
settle
check "no panel runs" no_panel
check "no shortcut is left" equals "$(shortcuts)" 0
check "the uninstall entry is gone" no_key "HKCU\\$uninstall_key"
check "the sign-in entry is gone" equals "$(reg_value "$run_key" "Water Cup Counter")" ""

# Silent in Chinese takes the same defaults.
in_language zh_CN.UTF-8 wine "$setup" /S
check "silent install in Chinese exits 0" test $? -eq 0
check "it installs for the user alone" test -f "$folder/water-counter.exe"
check "with the shortcut 喝水杯数" shortcut_starts "$menu/喝水杯数.lnk"
check "with the sign-in entry" equals "$(reg_value "$run_key" "Water Cup Counter")" "\"$exe\""
check "and starts the panel" within 60 panel_shown
# Uninstalled in English.
in_language en_US.UTF-8 wine "$app\\uninstall.exe" /S
check "uninstalled, its folder is gone" within 60 test ! -e "$folder"
settle
check "and its shortcut 喝水杯数" equals "$(shortcuts)" 0

user_folder=$folder

# English, neither started now nor at sign-in, into a folder of one's own.
# (Wine would quote a folder with a space, and /D= takes none.)
app='C:\WaterCounter'
exe="$app\\water-counter.exe"
folder=$WINEPREFIX/drive_c/WaterCounter
in_language en_US.UTF-8 wine "$setup" /S /StartNow=no /StartAtSignIn=no "/D=$app"
check "silent install in English exits 0" test $? -eq 0
check "it installs into the folder given" test -f "$folder/water-counter.exe"
check "the Start menu has the shortcut Water Cup Counter" shortcut_starts "$menu/Water Cup Counter.lnk"
check "Apps & Features lists it as Water Cup Counter" \
    equals "$(reg_value "HKCU\\$uninstall_key" DisplayName)" "Water Cup Counter"
check "without start at sign-in there is no sign-in entry" \
    equals "$(reg_value "$run_key" "Water Cup Counter")" ""
check "without start now no panel runs" no_panel
in_language en_US.UTF-8 wine "$app\\uninstall.exe" /S
settle
check "the uninstall leaves no folder" test ! -e "$folder"
check "and no shortcut" equals "$(shortcuts)" 0

# A mistyped choice stops the install instead of being taken for yes.
wine "$setup" /S /StartNow=maybe
check "an unknown option value exits 2" test $? -eq 2
check "and installs nothing" test ! -e "$user_folder"

finish
