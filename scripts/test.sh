#!/usr/bin/env bash
# Builds and runs the whole test suite. On Debian 12:
# - with Qt 5: unit tests on Qt's offscreen platform; desktop tests in their own
#   Xvfb under several window managers and compositors, through AT-SPI and
#   Orca, and under headless sway, KWin and GNOME Shell; the install check, the
#   Debian package in a fresh Debian 12 root, and short runs of both
#   benchmarks;
# - with AddressSanitizer and UndefinedBehaviorSanitizer: all but the desktop
#   tests;
# - for Windows, cross-built with MinGW-w64 against a Qt built here once per
#   machine (packaging/windows/build-qt.sh, about 35 minutes on 2 cores the
#   first time):
#   the installer and the zip, the unit tests under Wine, and the installed
#   program's desktop test under Wine (label wine, in the Qt 5 build);
# - then the same Linux stages in a Debian 13 root (tests/debian13/stage.sh),
#   with Qt 6.
# On Debian 13 (and later) it runs the Linux build's tests with the release's
# Qt.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh test
jobs=$(nproc)

build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" --parallel "$jobs"
}

release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
# Debian 13 and later: the Linux build with every test but the benchmarks
# (the sanitizers and the Windows build run on Debian 12).
if [ "$release" != bookworm ]; then
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    ctest --test-dir build --output-on-failure -LE bench
    exit 0
fi

# The Debian 13 root is mostly downloading: made meanwhile.
root_log=$(mktemp)
bash tests/debian13/stage.sh --prepare . >"$root_log" 2>&1 &
root_maker=$!

bash packaging/windows/build.sh build-windows
ctest --test-dir build-windows --output-on-failure -L unit

build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWINDOWS_BUILD_DIR="$PWD/build-windows"
ctest --test-dir build --output-on-failure

build build-sanitizers -DCMAKE_BUILD_TYPE=Debug -DENABLE_SANITIZERS=ON
ctest --test-dir build-sanitizers --output-on-failure -LE desktop

wait "$root_maker" || { cat "$root_log"; exit 1; }
rm "$root_log"
bash tests/debian13/stage.sh .
