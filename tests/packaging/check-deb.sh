#!/usr/bin/env bash
# Builds the Debian package from a copy of the source tree, checks it with
# lintian, installs it into a fresh root of this machine's Debian release
# made with mmdebstrap, and checks there that the panel draws its caption and
# cup as it does here.
#   check-deb.sh SOURCE_DIR WATER_COUNTER
# WATER_COUNTER is a build of the program on this machine: the reference
# picture. Needs root (for the fresh root) and Debian's archive.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../harness/session.sh"

source_dir=$(realpath "$1")
reference=$(realpath "$2")
harness_begin
workdir=$work

# The tracked files only, as a fresh clone has them.
mkdir "$workdir/src"
if git -C "$source_dir" rev-parse >/dev/null 2>&1; then
    git -C "$source_dir" ls-files -z | (cd "$source_dir" && xargs -0 cp --parents -t "$workdir/src")
else
    tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$workdir/src" -xf -
fi
(cd "$workdir/src" && dpkg-buildpackage -us -uc -b >"$workdir/build.log" 2>&1) || true
deb=$(ls "$workdir"/water-counter_*_amd64.deb 2>/dev/null | head -n1 || true)
changes=$(ls "$workdir"/water-counter_*_amd64.changes 2>/dev/null | head -n1 || true)
check "dpkg-buildpackage builds the package" test -n "$deb" -a -n "$changes"
[ -n "$deb" ] && [ -n "$changes" ] || { finish; exit 1; }
echo "built $(basename "$deb")"
rm "$workdir/build.log"

# No errors and no warnings; info and pedantic notes are shown.
lint=0
lintian --info --pedantic --fail-on error,warning "$changes" >"$workdir/lintian.out" 2>&1 || lint=$?
check "lintian finds no error and no warning" test "$lint" -eq 0
grep -v '^running with root' "$workdir/lintian.out" || true

# A fresh Debian of this release with nothing but the package and what it
# depends on.
# (Debian testing has no VERSION_ID.) Where this machine's apt accepts a
# Release file past its Valid-Until date, as a root of Debian testing made
# from an archive's copy does, so does the fresh root's.
. /etc/os-release
root="$workdir/root"
# A download that fails on the way is fetched again, as apt does when asked.
options=(--aptopt='Acquire::Retries "3"')
# (Read as a value: grep -q on apt-config's whole dump could end it early,
# and pipefail would then take the match for a failure.)
valid_until=""
eval "$(apt-config shell valid_until Acquire::Check-Valid-Until)"
[ "$valid_until" = false ] && options+=(--aptopt='Acquire::Check-Valid-Until "false"')
made=0
mmdebstrap --mode=root --variant=apt "${options[@]}" \
    --customize-hook="copy-in $deb /tmp" \
    --customize-hook="chroot \"\$1\" apt-get install -y -q /tmp/$(basename "$deb")" \
    "$VERSION_CODENAME" "$root" >"$workdir/mmdebstrap.log" 2>&1 || made=$?
check "the package installs into a fresh Debian ${VERSION_ID:-$VERSION_CODENAME}" test "$made" -eq 0
[ "$made" -ne 0 ] || rm "$workdir/mmdebstrap.log"

if [ -x "$root/usr/bin/water-counter" ]; then
    mkdir -p "$root/tmp/.X11-unix"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    harness_on_exit "umount -l '$root/tmp/.X11-unix'"
    mount -t proc proc "$root/proc"
    harness_on_exit "umount -l '$root/proc'"
    # Side by side on one X desktop: the installed program and this build.
    check "the installed panel looks like this build's" \
        "$here/../desktop/session.sh" /usr/bin/python3 "$here/compare-installed.py" "$root" "$reference"
    # In a Wayland session it opens its layer-shell module where the package
    # put it (here no compositor answers, so it goes no further).
    opened=$(timeout 60 chroot "$root" env -u DISPLAY -u QT_QPA_PLATFORM -u QT_WAYLAND_SHELL_INTEGRATION WAYLAND_DISPLAY=none-such XDG_RUNTIME_DIR=/tmp LD_DEBUG=files \
        /usr/bin/water-counter 2>&1 | grep -c "calling init: .*water-counter-layer-shell.so" || true)
    check "the installed program opens its layer-shell module" test "$opened" -ge 1
fi
finish
