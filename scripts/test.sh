#!/usr/bin/env bash
# Builds and runs the whole test suite. On Debian 12:
# - with Qt 5: unit tests on Qt's offscreen platform; desktop tests in their own
#   Xvfb under several window managers and compositors, through AT-SPI and
#   Orca, and under headless sway, KWin and GNOME Shell; the install check, the
#   Debian package in a fresh Debian 12 root, and short runs of both
#   benchmarks;
# - with AddressSanitizer and UndefinedBehaviorSanitizer: all but the desktop
#   tests;
# - the same Linux stages in a Debian testing root and in a Debian 13 root
#   (tests/roots/stage.sh), with their Qt 6; in the Debian 13 one also the
#   Windows stages below.
# On Debian 13 it runs the Linux build's tests with the release's Qt, then
# for Windows, cross-built with MinGW-w64 against Qt 6.8 built here once per
# machine (packaging/windows/build-qt.sh; in the background from the start,
# in Debian 12's run as soon as the Debian 13 root is made): the installer and
# the zip, the unit tests under Wine, and the installer's and the installed
# program's desktop tests under Wine (label wine). On Debian testing, the
# Linux build's tests.
# Each stage prints its start and the minutes since the command began.
set -euo pipefail
cd "$(dirname "$0")/.."

release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
jobs=$(nproc)

build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" --parallel "$jobs"
}

stage() { echo "test.sh: $* ($((SECONDS / 60)) min)" >&2; }
# A stage that fails ends the jobs still running in the background with it,
# and what they started, deepest first, so that each job's own clean-up runs.
end_tree() {
    local child
    for child in $(pgrep -P "$1"); do end_tree "$child"; done
    kill "$1" 2>/dev/null || true
}
end_jobs() {
    local pid
    for pid in $(jobs -p); do end_tree "$pid"; done
}
trap end_jobs EXIT

# Qt for Windows takes longest the first time on a machine. Each job in the
# background has a bound well above what it takes on 2 busy cores, so that
# a hung download or build fails the command instead of stalling it.
qt_for_windows() {
    stage "Qt for Windows"
    bash packaging/windows/build-qt.sh --deps
    qt_log=$(mktemp)
    nice -n 10 timeout 75m bash packaging/windows/build-qt.sh >"$qt_log" 2>&1 &
    qt_maker=$!
}

# Debian 13 and later: the Linux build with every test but the benchmarks
# (the sanitizers run on Debian 12); on Debian 13 the Windows build too.
if [ "$release" != bookworm ]; then
    windows=()
    if [ "$release" = trixie ]; then
        qt_for_windows
        windows=(-DWINDOWS_BUILD_DIR="$PWD/build-windows")
    fi
    bash scripts/deps.sh test
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${windows[@]}"
    ctest --test-dir build --output-on-failure -LE 'bench|wine'
    if [ "$release" = trixie ]; then
        stage "Windows"
        wait "$qt_maker" || { cat "$qt_log"; exit 1; }
        rm "$qt_log"
        bash packaging/windows/build.sh build-windows
        ctest --test-dir build-windows --output-on-failure -L unit
        ctest --test-dir build --output-on-failure -L wine
    fi
    exit 0
fi

stage "packages"
bash scripts/deps.sh test

# The other releases' roots are mostly downloading: made meanwhile. Qt for
# Windows builds in the Debian 13 root as soon as that is made, at a low
# priority, while the Linux stages run.
roots=(forky trixie)
declare -A root_makers root_logs
for suite in "${roots[@]}"; do
    root_logs[$suite]=$(mktemp)
    if [ "$suite" = trixie ]; then
        timeout 75m bash -c 'bash tests/roots/stage.sh --prepare trixie . &&
            nice -n 10 bash tests/roots/stage.sh --in trixie . bash packaging/windows/build-qt.sh' \
            >"${root_logs[$suite]}" 2>&1 &
    else
        timeout 40m bash tests/roots/stage.sh --prepare "$suite" . >"${root_logs[$suite]}" 2>&1 &
    fi
    root_makers[$suite]=$!
done

stage "Linux build and tests"
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build --output-on-failure

stage "sanitizers"
build build-sanitizers -DCMAKE_BUILD_TYPE=Debug -DENABLE_SANITIZERS=ON
ctest --test-dir build-sanitizers --output-on-failure -LE desktop

for suite in "${roots[@]}"; do
    stage "Debian $suite"
    wait "${root_makers[$suite]}" || { cat "${root_logs[$suite]}"; exit 1; }
    rm "${root_logs[$suite]}"
    bash tests/roots/stage.sh "$suite" .
done

stage "done"
