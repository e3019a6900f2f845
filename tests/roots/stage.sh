#!/usr/bin/env bash
# Runs the test command's Linux build and tests in a root of another Debian
# release: the release's own Qt (6, as its LayerShellQt is built for it),
# its unit and desktop tests and the Debian package installed into a fresh
# root of the same release.
#   stage.sh SUITE SOURCE_DIR            make the root if needed, then run the tests
#   stage.sh --prepare SUITE SOURCE_DIR  only make the root (the test command
#                                        does that while the Linux stages run)
#   stage.sh --in SUITE SOURCE_DIR CMD…  run CMD in the root, in SOURCE_DIR
#                                        itself (its files, and what CMD
#                                        writes there, are the work tree's)
# SUITE is trixie (Debian 13) or forky (Debian testing). The root, with every
# package the tests install, is made once with mmdebstrap and kept outside the
# work tree, under $WATER_COUNTER_CACHE (default /var/cache/water-counter), in
# a folder named by a hash of what decides its contents: the suite, the list
# of packages and the steps. Each run works on a throw-away overlay of it, so
# the cached root stays as it was made; the cache itself is the root's too,
# where the Windows build keeps its Qt.
# Needs root and Debian's archive.
set -euo pipefail
mode=test
case "${1:-}" in
--prepare) mode=prepare; shift ;;
--in) mode=in; shift ;;
esac
suite=$1
source_dir=$(realpath "$2")
shift 2

log() { echo "$suite: $*" >&2; }

# What makes the root: the suite, the packages and these steps.
recipe=(--variant=apt --include=ca-certificates,sudo
        --customize-hook="copy-in $source_dir/scripts/deps.sh /tmp"
        --customize-hook='chroot "$1" bash /tmp/deps.sh test'
        --customize-hook='chroot "$1" apt-get clean')
suites=("$suite" "$suite-updates")
# A stable release's security updates, which its Qt for Windows is built from.
security_suites=("$suite-security")
case "$suite" in
forky)
    # Testing has no updates suite, and the archive's copy of its Release is
    # past its Valid-Until date: accepted in this root alone.
    suites=("$suite")
    security_suites=()
    recipe+=(--aptopt='Acquire::Check-Valid-Until "false"') ;;
esac
key=$( {
    echo "${suites[*]} ${security_suites[*]}"
    printf '%s\n' "${recipe[@]}" | sed "s|$source_dir||"
    cat "$source_dir/scripts/deps.sh"
} | sha256sum | cut -c1-16)
cache=${WATER_COUNTER_CACHE:-/var/cache/water-counter}
root=$cache/$suite-$key
# Made once: another run beside this one that needs the same root waits for
# it, and never reads it half made.
mkdir -p "$cache"
exec {lock}>"$root.lock"
flock "$lock"
if [ ! -f "$root/.complete" ]; then
    log "making a root with the tests' packages (once per machine)"
    rm -rf "$root"
    # The archive this machine installs from, for the other suite.
    uris=$(apt-get indextargets --format '$(REPO_URI)' 'Created-By: Packages' 2>/dev/null)
    uri=$(grep -v security <<<"$uris" | head -n 1)
    security_uri=$(grep security <<<"$uris" | head -n 1 || true)
    sources=()
    for name in "${suites[@]}"; do sources+=("deb ${uri%/} $name main"); done
    if [ -n "$security_uri" ]; then
        for name in "${security_suites[@]}"; do sources+=("deb ${security_uri%/} $name main"); done
    fi
    mmdebstrap --quiet --mode=root "${recipe[@]}" "$suite" "$root" "${sources[@]}" >&2
    touch "$root/.complete"
fi
flock -u "$lock"
[ "$mode" = prepare ] && exit 0

# A throw-away overlay over the cached root.
work=$(mktemp -d "/var/tmp/water-counter-$suite.XXXXXX")
mkdir "$work/upper" "$work/work" "$work/root"
mounts=()
cleanup() {
    local i
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[$i]}" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
mount -t overlay overlay -o "lowerdir=$root,upperdir=$work/upper,workdir=$work/work" "$work/root"
mounts+=("$work/root")
for fs in proc sys dev dev/pts dev/shm; do
    mount --rbind "/$fs" "$work/root/$fs"
    mounts+=("$work/root/$fs")
done
cp /etc/resolv.conf "$work/root/etc/resolv.conf" 2>/dev/null || true
mkdir -p "$work/root/var/cache/water-counter"
mount --bind "$cache" "$work/root/var/cache/water-counter"
mounts+=("$work/root/var/cache/water-counter")
in_root=(chroot "$work/root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
         HOME=/root LANG=C.UTF-8 TERM=dumb ${CI:+CI=$CI})

if [ "$mode" = in ]; then
    mkdir -p "$work/root$source_dir"
    mount --bind "$source_dir" "$work/root$source_dir"
    mounts+=("$work/root$source_dir")
    "${in_root[@]}" bash -c 'cd "$1" && shift && exec "$@"' in-root "$source_dir" "$@"
    exit
fi

# The tracked files only, as a fresh clone has them.
mkdir -p "$work/root/build/src"
git -C "$source_dir" ls-files -z | (cd "$source_dir" && xargs -0 cp --parents -t "$work/root/build/src")
git -C "$source_dir" rev-parse HEAD >/dev/null 2>&1 && cp -a "$source_dir/.git" "$work/root/build/src/"

log "running the tests in Debian $(cat "$root/etc/debian_version")"
# The screenshots of desktop tests that failed outlive the throw-away root,
# beside the build's own.
keep_evidence() {
    local found
    for found in "$work"/root/build/src/build*/evidence "$work"/root/build/src/build*/tests/evidence; do
        [ -d "$found" ] || continue
        mkdir -p "$source_dir/build/tests/evidence/$suite"
        cp -r "$found/." "$source_dir/build/tests/evidence/$suite/"
        log "the failing tests' screenshots: $source_dir/build/tests/evidence/$suite"
    done
}
"${in_root[@]}" bash /build/src/scripts/test.sh || { keep_evidence; exit 1; }
