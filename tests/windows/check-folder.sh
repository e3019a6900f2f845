#!/usr/bin/env bash
# What Windows needs of the installed folder, read from its files without
# running them (Wine would find a DLL of its own where Windows has none):
#   check-folder.sh FOLDER
# - every DLL that the program, Qt's DLLs and its plugins import is in the
#   folder or is Windows' own;
# - the platform and style plugins are there, and no Qt 5 DLL;
# - the program's manifest: Windows 10 and 11, per-monitor v2 DPI awareness,
#   the user's own rights.
# Prints a line for each check.
set -uo pipefail
folder=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../harness/session.sh"

# Windows 10's own DLLs that Qt and GCC's runtime import (the API sets are
# forwarders that every Windows 10 has).
windows_dlls=(advapi32 authz comdlg32 d3d11 d3d12 d3d9 dwmapi dwrite dxgi gdi32 imm32 kernel32 mpr msvcrt
              netapi32 ntdll ole32 oleaut32 setupapi shell32 shcore shlwapi user32 userenv uxtheme version
              winmm ws2_32 wtsapi32)
is_windows_dll() {
    local name=${1,,}
    name=${name%.dll}
    [[ "$name" == api-ms-win-* ]] || [[ " ${windows_dlls[*]} " == *" $name "* ]]
}

mapfile -t binaries < <(find "$folder" -type f \( -iname '*.exe' -o -iname '*.dll' \) | sort)
check "the folder has the program" test -f "$folder/water-counter.exe"
check "the folder has Qt's Windows platform" test -f "$folder/platforms/qwindows.dll"
check "the folder has Qt's Windows style" test -f "$folder/styles/qmodernwindowsstyle.dll"
check "the folder ships no Qt 5 DLL" test -z "$(find "$folder" -iname 'Qt5*.dll')"
missing=()
for binary in "${binaries[@]}"; do
    while read -r dll; do
        is_windows_dll "$dll" && continue
        [ -n "$(find "$folder" -maxdepth 1 -iname "$dll")" ] && continue
        missing+=("${binary#"$folder"/} needs $dll")
    done < <(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: \(.*\)$/\1/p' | tr -d '\r')
done
check "every DLL imported is in the folder or Windows' own${missing:+: ${missing[*]}}" \
    test ${#missing[@]} -eq 0

manifest=$(wrestool -x --raw --type=24 --name=1 "$folder/water-counter.exe" 2>/dev/null)
check "the program carries a manifest" test -n "$manifest"
check "the manifest supports Windows 10 and 11" \
    grep -qi 'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' <<<"$manifest"
check "the manifest asks for per-monitor v2 DPI awareness" grep -q '>PerMonitorV2<' <<<"$manifest"
check "the manifest runs the program with the user's own rights" \
    grep -q 'requestedExecutionLevel level="asInvoker"' <<<"$manifest"
finish
