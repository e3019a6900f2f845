#!/usr/bin/env bash
# Installs the Debian packages that are missing for a purpose:
#   deps.sh run          build and start the widget
#   deps.sh test         also run every test
#   deps.sh package      build the Debian package
#   deps.sh screenshot   also make the README's picture
# Debian 12 builds with Qt 5, whose LayerShellQt (Plasma 5.27) it has;
# Debian 13 with Qt 6, whose LayerShellQt (Plasma 6) it has.
set -euo pipefail

purpose=${1:-run}
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")

if [ "$release" = bookworm ]; then
    qt=(qtbase5-dev qtbase5-private-dev qtwayland5)
    kscreen=libkf5screen-bin
else
    qt=(qt6-base-dev qt6-wayland)
    kscreen=libkscreen-bin
fi
packages=(cmake g++ make pkg-config "${qt[@]}" libwayland-dev wayland-protocols
          liblayershellqtinterface-dev layer-shell-qt libxcb-xinput-dev libdbus-1-dev libfontconfig-dev
          fonts-wqy-zenhei fonts-noto-color-emoji)
case "$purpose" in
test)
    packages+=(xvfb xauth xdotool x11-utils x11-xserver-utils openbox xcompmgr feh python3 icewm xfwm4
               desktop-file-utils appstream at-spi2-core python3-pyatspi dbus orca speech-dispatcher
               sway grim wtype gir1.2-gtk-3.0 kwin-wayland "$kscreen"
               build-essential dpkg-dev debhelper lintian mmdebstrap imagemagick git
               libxcb1-dev libxcb-damage0-dev libxcb-res0-dev mount)
    # The benchmarks' Shaped Clock, on Debian 12.
    [ "$release" = bookworm ] && packages+=(qtbase5-examples)
    # Windows on Debian 13: Qt 6 for MinGW-w64 built against the release's own
    # Qt tools, tested under Wine (with the C library's locale sources, for
    # Wine's Chinese, and fontTools for the Windows fonts' stand-ins).
    [ "$release" = trixie ] && packages+=(g++-mingw-w64-x86-64-posix qt6-base-dev-tools ninja-build xz-utils
                                          wine wine64 nsis zip icoutils locales python3-fonttools)
    ;;
package)
    packages+=(build-essential dpkg-dev debhelper) ;;
screenshot)
    packages+=(xvfb xdotool x11-utils x11-xserver-utils openbox xcompmgr imagemagick feh) ;;
esac

# Without what they recommend: GNOME Shell's would bring a display manager and
# the rest of the desktop, which the tests do not need.
lean=()
[ "$purpose" = test ] && lean=(gnome-shell gnome-settings-daemon xwayland)

missing() {
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || echo "$package"
    done
}
mapfile -t missing < <(missing "${packages[@]}")
mapfile -t missing_lean < <(missing "${lean[@]}")
[ ${#missing[@]} -eq 0 ] && [ ${#missing_lean[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]} ${missing_lean[*]}"
# Another apt beside this one (a second test run, an update) is waited for.
apt=(apt-get -o DPkg::Lock::Timeout=900)
$sudo "${apt[@]}" update -qq
[ ${#missing[@]} -eq 0 ] || DEBIAN_FRONTEND=noninteractive $sudo "${apt[@]}" install -y -qq "${missing[@]}"
[ ${#missing_lean[@]} -eq 0 ] \
    || DEBIAN_FRONTEND=noninteractive $sudo "${apt[@]}" install -y -qq --no-install-recommends "${missing_lean[@]}"
