#!/usr/bin/env bash
# Builds the Windows program on Debian with MinGW-w64 and packages it:
#   build.sh [BUILD_DIR [CMAKE_ARGS...]]
# makes, in BUILD_DIR (default build-windows):
#   water-counter-VERSION-setup.exe       the NSIS installer
#   water-counter-VERSION-windows-x64.zip the same folder, to run from anywhere
# Qt for Windows is built first if this machine has none yet (build-qt.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build-windows}
shift || true

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
missing=()
for package in cmake make nsis zip coreutils; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

qt=$(bash packaging/windows/build-qt.sh)
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$qt" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

version=$(sed -n 's/^project(water-counter VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
stage=$build/water-counter-$version
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" --strip >/dev/null

# The installer's file list, so that the uninstaller removes exactly those.
files=$build/installer-files.nsh
{
    echo '!macro InstallFiles'
    (cd "$stage" && find . -type d ! -name . | sed 's|^\./||') | while read -r dir; do
        echo "    CreateDirectory \"\$INSTDIR\\${dir//\//\\}\""
    done
    (cd "$stage" && find . -type f | sed 's|^\./||' | sort) | while read -r file; do
        echo "    File \"/oname=${file//\//\\}\" \"$PWD/$stage/$file\""
    done
    echo '!macroend'
    echo '!macro RemoveFiles'
    (cd "$stage" && find . -type f | sed 's|^\./||' | sort) | while read -r file; do
        echo "    Delete \"\$INSTDIR\\${file//\//\\}\""
    done
    (cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r) | while read -r dir; do
        echo "    RMDir \"\$INSTDIR\\${dir//\//\\}\""
    done
    echo '!macroend'
} >"$files"

size_kb=$(du -sk "$stage" | cut -f1)
setup=$build/water-counter-$version-setup.exe
makensis -V2 -DVERSION="$version" -DFILES="$PWD/$files" -DICON="$PWD/$build/packaging/windows/glass.ico" \
    -DSIZE_KB="$size_kb" -DOUTFILE="$PWD/$setup" packaging/windows/installer.nsi

zipfile=$build/water-counter-$version-windows-x64.zip
rm -f "$zipfile"
(cd "$build" && zip -qr "$(basename "$zipfile")" "$(basename "$stage")")
echo "$setup"
echo "$zipfile"
