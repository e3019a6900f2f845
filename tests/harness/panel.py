"""Where things are on the panel, in its logical pixels from its top left
corner, and the colours it shows over what lies beneath.

    python3 -m harness.panel NAME    prints a point ("x y") or colour ("#rrggbb")
"""

import math
import os
import sys

from harness.screen import over

SIZE = 225
ADD, CLEAR, CLOSE = (27, 192), (192, 192), (192, 27)  # the buttons' middles
BODY = (30, 40)  # a point of the panel that is no button: where drags grab it
CENTRE, RADIUS = (112.5, 124.5), 74.5  # the ring's middle line


def on_ring(degrees):
    """A point of the ring, clockwise from 12 o'clock."""
    radians = math.radians(degrees)
    return (int(CENTRE[0] + RADIUS * math.sin(radians)), int(CENTRE[1] - RADIUS * math.cos(radians)))


TWELVE = on_ring(0)  # the track's top, never under the arc's start cap
FIRST_EIGHTH = on_ring(45)  # the end of the first cup's arc
QUARTER_PAST = on_ring(90)  # 3 o'clock: covered from two cups on
EDGE = (5, 112)  # the panel's left edge, clear of everything drawn on it

# Device pixels to a logical one where the screen is scaled and the test
# works in device pixels (GNOME at scale 2 through Xwayland).
SCALE = int(os.environ.get("HARNESS_SCALE", "1"))


def on_screen(corner, point, dx=0, dy=0):
    """A point of the panel on the screen, given the panel's corner there;
    dx and dy in the screen's pixels."""
    return corner[0] + point[0] * SCALE + dx, corner[1] + point[1] * SCALE + dy


BLACK, WHITE = (0, 0, 0), (255, 255, 255)
# The desktops' background where the harness sets it (X11 and sway).
DESKTOP = (95, 135, 175)


def panel_over(beneath):
    """The panel's colour over something: black at alpha 100."""
    return over(BLACK, 100, beneath)


def track_over(beneath):
    """The faint ring's colour on the panel over something."""
    return over(WHITE, 50, panel_over(beneath))


if __name__ == "__main__":
    value = globals()[sys.argv[1]]
    if len(value) == 3:
        print("#%02x%02x%02x" % value)
    else:
        print("%d %d" % value)
