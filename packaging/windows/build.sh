#!/usr/bin/env bash
# Builds the Windows program on Debian with MinGW-w64 and packages it:
#   build.sh [BUILD_DIR [CMAKE_ARGS...]]
# makes, in BUILD_DIR (default build-windows):
#   water-counter-VERSION-setup.exe       the NSIS installer
#   water-counter-VERSION-windows-x64.zip the same folder, to run from anywhere
# Qt for Windows is built first if this machine has none yet (build-qt.sh).
# It builds on Debian 13, with its MinGW-w64 and Qt 6.8 LTS; elsewhere in a
# Debian 13 root (tests/roots/stage.sh, made once per machine), into this
# work tree all the same.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build-windows}
shift || true

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" != trixie ]; then
    dpkg-query -W -f='${Status}' mmdebstrap 2>/dev/null | grep -q 'ok installed' || {
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq mmdebstrap
    }
    exec $sudo bash tests/roots/stage.sh --in trixie . bash packaging/windows/build.sh "$build" "$@"
fi
missing=()
for package in cmake make nsis zip coreutils; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

qt=$(bash packaging/windows/build-qt.sh)
# Qt's own tools (moc, rcc) are the release's, of the same version. Debian's
# Qt source loads no plugin's CMake package unless asked: the folder needs
# the platform's and the style's.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_SKIP_AUTO_PLUGIN_INCLUSION=OFF -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

version=$(sed -n 's/^project(water-counter VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
stage=$build/water-counter-$version
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" --strip >/dev/null
x86_64-w64-mingw32-strip --strip-unneeded "$stage"/*.dll

# Qt's DLLs come under the LGPL 3: its text, and where their source is.
mkdir -p "$stage/licenses"
cp /usr/share/common-licenses/LGPL-3 "$stage/licenses/LGPL-3.txt"
cp /usr/share/common-licenses/GPL-3 "$stage/licenses/GPL-3.txt"
# build-qt.sh names its prefix by the source version.
qt_version=$(basename "$qt" | sed 's/^qt-\(.*\)-mingw64-.*$/\1/')
cat >"$stage/licenses/README.txt" <<TEXT
Water Cup Counter $version for Windows

Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll and the plugins in imageformats,
platforms and styles are Qt 6.8, used under the GNU Lesser General Public
License version 3 (LGPL-3.txt, which builds on GPL-3.txt). They are built
from Debian's source package qt6-base $qt_version, with the patch
qt-bitmap-font-metrics.patch of this program's source; you may replace them
with your own build of Qt 6.8.

libstdc++-6.dll and libgcc_s_seh-1.dll are GCC's runtime libraries (GPL 3
with the GCC Runtime Library Exception); libwinpthread-1.dll is MinGW-w64's
POSIX threads library (MIT licence).
TEXT

setup=$build/water-counter-$version-setup.exe
bash packaging/windows/make-installer.sh "$build" "$stage" "$version" "$setup"

zipfile=$build/water-counter-$version-windows-x64.zip
rm -f "$zipfile"
(cd "$build" && zip -qr "$(basename "$zipfile")" "$(basename "$stage")")
echo "$setup"
echo "$zipfile"
