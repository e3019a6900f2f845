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
. "$here/../harness/session.sh"
harness_begin

# A dusky gradient as wallpaper, so that the panel's translucency shows.
convert -size 1024x768 gradient:'#2f6a8f'-'#c9826b' "$work/wallpaper.png"
feh --no-fehbg --bg-scale "$work/wallpaper.png"

# Three panels side by side, at 0, 3 and 8 cups.
read -r add_x add_y < <(python3 -m harness.panel ADD)
x=40
for cups in 0 3 8; do
    harness_start "panel-$cups" "$program"
    window=$(xdotool search --sync --onlyvisible --pid "$(harness_pid "panel-$cups")" | head -n1)
    xdotool windowmove --sync "$window" "$x" 40
    for _ in $(seq "$cups"); do
        xdotool mousemove $((x + add_x)) $((40 + add_y)) click 1
    done
    x=$((x + 250))
done
xdotool mousemove 1000 700
sleep 1

import -window root -crop 790x305+15+0 +repage "$output"
echo "wrote $output"
status=0
