#!/usr/bin/env bash
# Builds Qt 6 for 64-bit Windows (MinGW-w64, shared DLLs) from Debian's own
# qt6-base source package, once per machine, and prints its install prefix.
# Runs on Debian 13, whose MinGW-w64 (GCC 14) and Qt 6.8 LTS host tools it
# builds with (packaging/windows/build.sh brings Debian 12 there).
#
#   build-qt.sh            build if needed, then print the prefix
#   build-qt.sh --deps     only install what the build needs, so that the
#                          build itself then runs beside other apt-get runs
#
# The source is the version of qt6-base that Debian's archive serves now, the
# one qt6-base-dev installs beside it (QT_SOURCE_VERSION to ask for another),
# security updates included: the archive keeps only its newest, so a pinned
# version would stop building on every new machine at Debian's next update.
# The host tools (moc, rcc, uic) are the release's own, of the same version.
# The result is cached outside the work tree, under $WATER_COUNTER_CACHE
# (default /var/cache/water-counter), in a folder named by a hash of
# everything that changes the build: the source version, the configure line,
# the patches and the compiler. A change to any of these builds a new one.
# Shared libraries: the program then ships Qt as LGPL DLLs beside it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deps_only=false
[ "${1:-}" = --deps ] && deps_only=true

source_package=qt6-base
triplet=x86_64-w64-mingw32
patches=("$here"/qt-*.patch)

# Only what the program, its tests and its platform plugin need: Core, Gui,
# Widgets, Test, the Windows platform plugin, the ICO image plugin and the
# native style. No OpenGL (the panel paints with the raster engine), no
# network, SQL, XML or printing. Text through DirectWrite (Qt's default on
# Windows) and GDI, not FreeType. Debian's tarball drops src/3rdparty/wintab,
# hence no tablet events. Direct2D stays, as QtGui's DirectWrite code uses
# it; only its unused platform plugin goes. Widgets and documents nothing here
# shows are left out, so that a first build takes less time. Item views,
# message and input boxes, text edit, the main window's toolbars and graphics
# view stay: the native style and style sheets use them whatever is
# configured, and the opacity effect is a graphics effect. The command link
# button stays for the Windows 11 style.
configure_args=(
    -xplatform win32-g++ -qt-host-path /usr
    -release -shared -nomake examples -nomake tests
    -no-opengl -no-dbus -no-icu -no-feature-direct2d1_1 -no-feature-freetype -no-feature-fontconfig
    -no-feature-network -no-feature-sql -no-feature-xml -no-feature-concurrent
    -no-feature-printsupport -no-feature-tabletevent -no-feature-vulkan
    -no-feature-mdiarea -no-feature-calendarwidget
    -no-feature-filedialog -no-feature-fontdialog -no-feature-colordialog
    -no-feature-progressdialog -no-feature-errormessage -no-feature-wizard
    -no-feature-undocommand -no-feature-splashscreen -no-feature-lcdnumber
    -no-feature-dial -no-feature-keysequenceedit
    -no-feature-fontcombobox -no-feature-columnview -no-feature-datawidgetmapper
    -no-feature-pdf -no-feature-textmarkdownreader -no-feature-textmarkdownwriter
    -no-feature-movie -no-feature-systemtrayicon -no-feature-sessionmanager
    -qt-zlib -qt-libpng -no-libjpeg -no-gif -qt-pcre -qt-harfbuzz
)
# Debian's multiarch layout: where the host Qt's CMake packages are.
cmake_args=(-DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
toolchain=$(realpath "$here/../../cmake/mingw-w64-x86_64.cmake")

log() { echo "build-qt: $*" >&2; }

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
need=(g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools cmake ninja-build dpkg-dev xz-utils perl python3)
missing=()
for package in "${need[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    log "installing ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >&2
fi

candidate() { apt-cache policy qt6-base-dev 2>/dev/null | sed -n 's/^ *Candidate: *//p'; }
source_version=${QT_SOURCE_VERSION:-}
if [ -z "$source_version" ]; then
    source_version=$(candidate)
    if [ -z "$source_version" ] || [ "$source_version" = "(none)" ]; then
        $sudo apt-get update -qq
        source_version=$(candidate)
    fi
    if [ -z "$source_version" ] || [ "$source_version" = "(none)" ]; then
        log "error: this machine's package lists offer no qt6-base-dev, so which qtbase to build is unknown"
        exit 1
    fi
fi
$deps_only && exit 0

# The -posix compilers: Qt needs the posix thread model, and on Debian the
# plain names are the win32 one.
compiler_version=$($triplet-g++-posix --version | head -n 1)
key=$( {
    echo "$source_package $source_version"
    printf '%s\n' "${configure_args[@]}" "${cmake_args[@]}"
    cat "$toolchain"
    cat "${patches[@]}"
    echo "$compiler_version"
} | sha256sum | cut -c1-16)

cache=${WATER_COUNTER_CACHE:-/var/cache/water-counter}
prefix=$cache/qt-$source_version-mingw64-$key
# Built once: another run beside this one waits for its build.
$sudo mkdir -p "$cache"
[ -w "$cache" ] || $sudo chown "$(id -u):$(id -g)" "$cache"
exec {lock}>"$prefix.lock"
flock "$lock"
if [ -f "$prefix/.complete" ]; then
    log "Qt for Windows from $source_package $source_version (cached)"
    echo "$prefix"
    exit 0
fi

work=$(mktemp -d "$cache/build.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Debian's source package, through a deb-src copy of this machine's sources.
log "fetching $source_package $source_version"
mkdir -p "$work/apt/lists/partial" "$work/apt/parts" "$work/apt/cache/archives/partial"
for sources in /etc/apt/sources.list.d/*.sources; do
    [ -e "$sources" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$sources" >"$work/apt/parts/$(basename "$sources")"
done
if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$work/apt/parts/sources.list"
fi
# Lists and cache of its own: the test command runs this beside its other
# apt-get runs, which would otherwise rename the same package cache under it.
apt_src=(-o Dir::Etc::SourceParts="$work/apt/parts" -o Dir::Etc::SourceList=/dev/null
         -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache")
apt-get "${apt_src[@]}" update -qq >&2
served=$(apt-cache "${apt_src[@]}" showsrc "$source_package" 2>/dev/null | sed -n 's/^Version: //p' | sort -u)
if ! grep -qxF -- "$source_version" <<<"$served"; then
    log "error: Debian's archive does not serve $source_package $source_version;"
    log "it serves: $(echo $served)"
    log "(apt-get update brings this machine's qt6-base-dev to the archive's version; QT_SOURCE_VERSION picks one)"
    exit 1
fi
(cd "$work" && apt-get "${apt_src[@]}" source --download-only -qq \
    "$source_package=$source_version" >&2)
dpkg-source -x "$work"/${source_package}_*.dsc "$work/src" >&2
for patch in "${patches[@]}"; do
    log "applying $(basename "$patch")"
    patch -d "$work/src" -p1 --quiet <"$patch"
done

log "configuring and building (this takes a while on a first run)"
mkdir -p "$work/build"
(
    cd "$work/build"
    "$work/src/configure" -prefix "$prefix" "${configure_args[@]}" -- -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${cmake_args[@]}" \
        >"$work/configure.log" 2>&1 || { tail -n 50 "$work/configure.log" >&2; exit 1; }
    cmake --build . --parallel "$(nproc)" >"$work/make.log" 2>&1 || { tail -n 80 "$work/make.log" >&2; exit 1; }
    cmake --install . >"$work/install.log" 2>&1 || { tail -n 30 "$work/install.log" >&2; exit 1; }
)
touch "$prefix/.complete"
log "built Qt for Windows from $source_package $source_version: $prefix"
echo "$prefix"
