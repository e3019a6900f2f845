#!/usr/bin/env bash
# Builds the Debian package from a copy of the source tree, checks it with
# lintian, installs it into a fresh Debian 12 root made with mmdebstrap and
# checks there that the panel draws its caption and cup as it does here.
#   check-deb.sh SOURCE_DIR WATER_COUNTER
# WATER_COUNTER is a build of the program on this machine: the reference
# picture. Needs root (for the fresh root) and Debian's archive.
set -euo pipefail

source_dir=$(realpath "$1")
reference=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
workdir=$(mktemp -d)
mounts=()
cleanup() {
    for mount in "${mounts[@]}"; do umount -l "$mount" 2>/dev/null || true; done
    rm -rf "$workdir"
}
trap cleanup EXIT

failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The tracked files only, as a fresh clone has them.
mkdir "$workdir/src"
if git -C "$source_dir" rev-parse >/dev/null 2>&1; then
    git -C "$source_dir" ls-files -z | (cd "$source_dir" && xargs -0 cp --parents -t "$workdir/src")
else
    tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$workdir/src" -xf -
fi
(cd "$workdir/src" && dpkg-buildpackage -us -uc -b >"$workdir/build.log" 2>&1) || {
    tail -n 40 "$workdir/build.log"
    fail "dpkg-buildpackage"
}
deb=$(ls "$workdir"/water-counter_*_amd64.deb 2>/dev/null | head -n1 || true)
changes=$(ls "$workdir"/water-counter_*_amd64.changes 2>/dev/null | head -n1 || true)
if [ -z "$deb" ] || [ -z "$changes" ]; then
    echo "0 passed, 1 failed"
    exit 1
fi
echo "built $(basename "$deb")"

# No errors and no warnings; info and pedantic notes are shown.
lintian --info --pedantic --fail-on error,warning "$changes" >"$workdir/lintian.log" 2>&1 \
    || fail "lintian"
grep -v '^running with root' "$workdir/lintian.log" || true

# A fresh Debian 12 with nothing but the package and what it depends on.
root="$workdir/root"
mmdebstrap --quiet --mode=root --variant=apt \
    --customize-hook="copy-in $deb /tmp" \
    --customize-hook="chroot \"\$1\" apt-get install -y -q /tmp/$(basename "$deb")" \
    bookworm "$root" >"$workdir/mmdebstrap.log" 2>&1 || {
    tail -n 40 "$workdir/mmdebstrap.log"
    fail "the package does not install into a fresh Debian 12"
}

if [ -x "$root/usr/bin/water-counter" ]; then
    mkdir -p "$root/tmp/.X11-unix"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    mounts+=("$root/tmp/.X11-unix")
    mount -t proc proc "$root/proc"
    mounts+=("$root/proc")
    # Side by side on one X desktop: the installed program and this build.
    "$here/../desktop/session.sh" /usr/bin/python3 "$here/compare-installed.py" \
        "$root" "$reference" || fail "the installed panel does not look like this build's"
fi

if [ "$failed" -eq 0 ]; then
    echo "1 passed, 0 failed"
else
    echo "0 passed, 1 failed"
fi
exit "$failed"
