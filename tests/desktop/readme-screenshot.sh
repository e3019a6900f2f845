#!/usr/bin/env bash
# Makes the README's picture: the widget at a few counts over a desktop
# background, in a throw-away desktop of session.sh.
#   readme-screenshot.sh WATER_COUNTER OUTPUT.png
# (bash scripts/deps.sh screenshot installs ImageMagick and feh, which it uses.)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")
output=$(realpath -m "$2")
if [ -z "${IN_DESKTOP_SESSION:-}" ]; then
    IN_DESKTOP_SESSION=1 exec "$here/session.sh" "$0" "$program" "$output"
fi

workdir=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$workdir"
}
trap cleanup EXIT

# A dusky gradient as wallpaper, so that the panel's translucency shows.
convert -size 1024x768 gradient:'#2f6a8f'-'#c9826b' "$workdir/wallpaper.png"
feh --no-fehbg --bg-scale "$workdir/wallpaper.png"

# Three panels side by side, at 0, 3 and 8 cups.
x=40
for cups in 0 3 8; do
    "$program" &
    pid=$!
    pids+=("$pid")
    window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -n1)
    xdotool windowmove --sync "$window" "$x" 40
    for _ in $(seq "$cups"); do
        xdotool mousemove $((x + 27)) $((40 + 192)) click 1
    done
    x=$((x + 250))
done
xdotool mousemove 1000 700
sleep 1

import -window root -crop 790x305+15+0 +repage "$output"
echo "wrote $output"
