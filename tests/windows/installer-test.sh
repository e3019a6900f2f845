#!/usr/bin/env bash
# The installer's choices under Wine, as a user meets them: its language after
# Windows' display language, an install for the user alone and for everyone,
# the start at sign-in as the user left it, an upgrade and an uninstall over a
# running panel, a repair, and an upgrade that a file held by another program
# must not leave half done. Run inside session.sh's X desktop:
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

# Helpers for Windows: spawn.exe runs a program and lists the processes it
# started, processes.exe lists those running now, foreground.exe names the
# window in the foreground, page.exe the installer's page, holdfile.exe
# holds a file open as another program might.
for helper in spawn processes foreground page holdfile; do
    x86_64-w64-mingw32-gcc -O2 -o "$work/$helper.exe" "$here/$helper.c" -lntdll || exit 1
done
# Runs the installer and writes which processes it started to $work/tree.
# (Into a file: the panel it starts inherits the output, and a pipe would
# stay open as long as the panel runs.)
spawn() {
    local status path
    # A Wine prefix's Z: is /: no winepath, another Wine program that can
    # fail to start on a loaded machine and give nothing.
    path=$(realpath "$1")
    wine "$work/spawn.exe" "Z:${path//\//\\}" "${@:2}" >"$work/tree.crlf"
    status=$?
    tr -d '\r' <"$work/tree.crlf" >"$work/tree"
    return "$status"
}
# Runs an uninstaller (a Windows path) and waits for every process it
# started: it goes on from a copy of itself, elevated for everyone.
uninstall() { wine "$work/spawn.exe" --all "$@" >/dev/null; }
# From $work/tree: the first instance, and the processes a process started;
# panels running now that a process started.
first_instance() { sed -n 's/^ended \([0-9]*\) .*/\1/p' "$work/tree"; }
started_by() { awk -v parent="$1" -v image="$2" '$1 == "process" && $3 == parent && index($0, image) { print $2 }' "${3:-$work/tree}"; }
installers_started_by() { started_by "$1" "setup.exe" | wc -l; }
running_panels_started_by() {
    wine "$work/processes.exe" | tr -d '\r' >"$work/now"
    started_by "$1" "\\water-counter.exe" "$work/now" | wc -l
}
starts_one_panel() { equals "$(running_panels_started_by "$1")" 1; }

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
    LC_ALL="$locale" LANG="$locale" "$@"
}

equals() { [ "$1" = "$2" ]; }

. "$here/installer-walk.sh"

shortcuts() {
    find "$menu" "$machine_menu" -maxdepth 1 \( -name 'Water Cup Counter.lnk' -o -name '喝水杯数.lnk' \) \
        2>/dev/null | wc -l
}
shortcut_starts() { equals "$(python3 "$here/lnk_target.py" "$1" 2>/dev/null)" "$exe"; }

# The installer runs with the rights it was started with: no prompt before
# its first page for an install that writes only into the user's profile.
manifest_level() {
    wrestool -x --raw -t 24 "$1" | grep -ao 'requestedExecutionLevel level="[A-Za-z]*"' | sed 's/.*="\(.*\)"/\1/'
}
check "the installer's manifest asks for asInvoker" equals "$(manifest_level "$setup")" asInvoker

# The installer speaks Simplified Chinese to a Simplified Chinese Windows
# and English to any other, without asking.
for case in "zh_CN.UTF-8|喝水杯数 安装" "zh_TW.UTF-8|Water Cup Counter Setup" \
    "en_US.UTF-8|Water Cup Counter Setup" "de_DE.UTF-8|Water Cup Counter Setup"; do
    locale=${case%%|*}
    title=${case#*|}
    in_language "$locale" wine "$setup" &
    installer=$!
    check "under $locale the installer's window is titled \"$title\"" within 60 titled "$title"
    # Ended, and Wine gone before the next start, which would otherwise
    # meet the server on its way out.
    wineserver -k
    harness_wait_pid "$installer" 30 "end of the installer under $locale"
    settle
done

# A Chinese user takes the defaults with Return alone: for me only (Wine's
# user may choose, being an administrator), the folder, and Finish with
# "Start now" and "Start when I sign in" ticked.
walk zh_CN.UTF-8 "$setup" "喝水杯数 安装"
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
rm "$folder/Qt6Gui.dll" "$menu/Water Cup Counter.lnk"
in_language en_US.UTF-8 wine "$newer" /S /StartNow=no
check "installing the same version again exits 0" test $? -eq 0
check "it puts back a missing file" test -f "$folder/Qt6Gui.dll"
check "it puts back the shortcut" shortcut_starts "$menu/Water Cup Counter.lnk"
check "one shortcut after the repair" equals "$(shortcuts)" 1

# Uninstalled in the other language while the panel runs.
within 60 panel_shown
running=$(panels)
in_language zh_CN.UTF-8 uninstall "$app\\uninstall.exe" /S
check "silent uninstall over the running panel exits 0" test $? -eq 0
check "the running panel was ended" within 30 gone "$running"
check "the program's folder is gone" test ! -e "$folder"
settle
check "no panel runs" within 30 no_panel
check "no shortcut is left" equals "$(shortcuts)" 0
check "the uninstall entry is gone" no_key "HKCU\\$uninstall_key"
check "the sign-in entry is gone" equals "$(reg_value "$run_key" "Water Cup Counter")" ""

# Silent in Chinese takes the same defaults.
LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8 spawn "$setup" /S
check "silent install in Chinese exits 0" test $? -eq 0 -a -n "$(first_instance)"
check "an install for the user alone starts no second installer: $(installers_started_by "$(first_instance)")" \
    equals "$(installers_started_by "$(first_instance)")" 0
check "it installs for the user alone" test -f "$folder/water-counter.exe"
check "with the shortcut 喝水杯数" shortcut_starts "$menu/喝水杯数.lnk"
check "with the sign-in entry" equals "$(reg_value "$run_key" "Water Cup Counter")" "\"$exe\""
check "and starts the panel" within 60 panel_shown
# Uninstalled in English.
in_language en_US.UTF-8 uninstall "$app\\uninstall.exe" /S
check "uninstalled, its folder is gone" test ! -e "$folder"
settle
check "and its shortcut 喝水杯数" equals "$(shortcuts)" 0

user_folder=$folder

# "Start when I sign in" stays as the user left it: unticked at install, the
# pages of an upgrade and of a repair walked with Return leave it unticked.
in_language en_US.UTF-8 wine "$setup" /S /StartNow=no /StartAtSignIn=no
check "an install without start at sign-in exits 0" test $? -eq 0
walk en_US.UTF-8 "$newer" "Water Cup Counter Setup"
check "the upgrade's pages leave start at sign-in off" equals "$(reg_value "$run_key" "Water Cup Counter")" ""
walk en_US.UTF-8 "$newer" "Water Cup Counter Setup"
check "so do the repair's" equals "$(reg_value "$run_key" "Water Cup Counter")" ""
# Ticked at install (over an install without: the command line overrides),
# then the entry deleted by hand.
in_language en_US.UTF-8 wine "$setup" /S /StartNow=no /StartAtSignIn=yes
check "an install with start at sign-in makes the entry" \
    equals "$(reg_value "$run_key" "Water Cup Counter")" "\"$exe\""
wine reg delete "$run_key" /v "Water Cup Counter" /f >/dev/null 2>&1
walk en_US.UTF-8 "$newer" "Water Cup Counter Setup"
check "after the entry was deleted by hand, the upgrade's pages leave it off" \
    equals "$(reg_value "$run_key" "Water Cup Counter")" ""
in_language en_US.UTF-8 uninstall "$app\\uninstall.exe" /S
check "uninstalled again" test ! -e "$folder"
settle

# A file that a program other than the panel holds: an upgrade replaces
# nothing, rather than stopping halfway with two versions mixed.
# holding FILE: holdfile.exe has FILE until release ends it.
holding() {
    rm -f "$work/hold.out"
    # Wine itself, not the bounded wrapper: release ends it by its pid.
    "$wine_program" "$work/holdfile.exe" "$1" >"$work/hold.out" 2>&1 &
    holder=$!
    within 60 grep -qs held "$work/hold.out"
}
release() {
    kill "$holder"
    harness_wait_pid "$holder" 30 "end of the program that held a file"
}
# Every file of the old version is still in the folder, byte for byte.
old_files() { diff -r -x uninstall.exe "$build/water-counter-$version" "$1" >/dev/null; }
in_language en_US.UTF-8 wine "$setup" /S /StartNow=no /StartAtSignIn=no
for held in Qt6Core.dll water-counter.exe; do
    check "a program holds $held" holding "$app\\$held"
    in_language en_US.UTF-8 wine "$newer" /S /StartNow=no
    check "with $held held, an upgrade exits 3" test $? -eq 3
    check "and every installed file is the old version's" old_files "$folder"
    release
done
# Uninstalled in that state: the rest goes now, the held file at the next
# restart.
holding "$app\\Qt6Core.dll"
in_language en_US.UTF-8 uninstall "$app\\uninstall.exe" /S
only_held_left() { equals "$(find "$folder" -type f | sed 's|.*/||')" Qt6Core.dll; }
check "an uninstall with a file held removes every other file" only_held_left
release
wineserver -k
settle
wine wineboot -r >/dev/null 2>&1
settle
check "and the held file with the folder at the next restart" test ! -e "$folder"

# For everyone: a second, elevated instance does the install; the first one
# starts the panel and writes the user's sign-in entry.
app='C:\Program Files\Water Cup Counter'
exe="$app\\water-counter.exe"
folder=$WINEPREFIX/drive_c/Program\ Files/Water\ Cup\ Counter
LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8 spawn "$setup" /S /AllUsers
check "a silent install for everyone exits 0" test $? -eq 0 -a -n "$(first_instance)"
first=$(first_instance)
check "it starts one second installer: $(installers_started_by "$first") in $(tr '\n' ';' <"$work/tree")" \
    equals "$(installers_started_by "$first")" 1
check "which installs under Program Files" test -f "$folder/water-counter.exe"
check "with the machine's Apps & Features entry" \
    equals "$(reg_value "HKLM\\$uninstall_key" InstallLocation)" "$app"
check "and no entry of the user's" no_key "HKCU\\$uninstall_key"
check "and the shortcut in every user's Start menu" shortcut_starts "$machine_menu/Water Cup Counter.lnk"
check "the first installer starts the panel" within 60 starts_one_panel "$first"
elevated=$(started_by "$first" "setup.exe")
check "the elevated one starts none" equals "$(running_panels_started_by "${elevated:-none}")" 0
check "the panel is shown" within 60 panel_shown
check "the sign-in entry is the installing user's" equals "$(reg_value "$run_key" "Water Cup Counter")" "\"$exe\""
# The elevated instance finds a held file as the first one does (one that the
# running panel does not hold itself).
check "a program holds the licences' README.txt" holding "$app\\licenses\\README.txt"
in_language en_US.UTF-8 wine "$newer" /S /AllUsers /StartNow=no
check "with it held, an upgrade for everyone exits 3" test $? -eq 3
check "and every installed file is the old version's" old_files "$folder"
check "the panel it had ended runs again" within 60 panel_shown
release
in_language en_US.UTF-8 uninstall "$app\\uninstall.exe" /S
check "the install for everyone is uninstalled" test ! -e "$folder"
settle
check "with its entry" no_key "HKLM\\$uninstall_key"
check "and its shortcut" equals "$(shortcuts)" 0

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
in_language en_US.UTF-8 uninstall "$app\\uninstall.exe" /S
settle
check "the uninstall leaves no folder" test ! -e "$folder"
check "and no shortcut" equals "$(shortcuts)" 0

# A mistyped choice stops the install instead of being taken for yes.
wine "$setup" /S /StartNow=maybe
check "an unknown option value exits 2" test $? -eq 2
check "and installs nothing" test ! -e "$user_folder"

# Windows older than 10 1809, where the program would not start: nothing is
# installed, for the user alone or for everyone.
for windows in win7 win81; do
    wine reg add 'HKCU\Software\Wine' /v Version /d "$windows" /f >/dev/null 2>&1
    in_language zh_CN.UTF-8 wine "$setup" /S
    check "on $windows a silent install exits 5" test $? -eq 5
    in_language en_US.UTF-8 wine "$setup" /S /AllUsers
    check "on $windows one for everyone exits 5" test $? -eq 5
    check "and installs nothing" test ! -e "$user_folder" -a ! -e "$WINEPREFIX/drive_c/Program Files/Water Cup Counter"
done
wine reg delete 'HKCU\Software\Wine' /v Version /f >/dev/null 2>&1

finish
