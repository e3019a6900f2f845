#!/usr/bin/env bash
# Installs the Debian packages that are missing for a purpose:
#   deps.sh run    build and start the widget
#   deps.sh test   also run the unit and desktop tests
set -euo pipefail

packages=(cmake g++ make qtbase5-dev fonts-wqy-zenhei fonts-noto-color-emoji)
if [ "${1:-run}" = "test" ]; then
    packages+=(xvfb xdotool x11-utils x11-xserver-utils openbox xcompmgr)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' \
        || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
