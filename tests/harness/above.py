"""What the Wayland desktops' tests check of a panel kept above, on any
compositor: above an ordinary window opened and clicked after it, moved by a
drag, keys after a click, and × ending the program."""

import os
import subprocess
import sys
import time

from harness import panel as p
from harness.checks import check, exit_status, wait_for
from harness.screen import near, over, wait_for_pixel

GREEN, RED = (0, 100, 0), (139, 0, 0)  # gtkwindow's window, before and after a click


def burst(pointer, start, way, moves=20, pause=0.002):
    """Moves a pressed pointer by `way` from `start` in `moves` moves, `pause`
    seconds apart (a burst by default)."""
    for step in range(1, moves + 1):
        pointer.move_to(start[0] + way[0] * step // moves, start[1] + way[1] * step // moves)
        time.sleep(pause)


def grabbed(pointer, sent):
    """Where the grabbed point is to be: under the pointer, which is where
    the moves sent it unless the compositor held it somewhere short (KWin's
    edge barrier), which a pointer with where() tells."""
    at = pointer.where() if hasattr(pointer, "where") else None
    return at or sent


def flick(pointer, corner, way):
    """Drags the panel by its body in a quick flick; returns where its
    corner is to be."""
    start = p.on_screen(corner, p.BODY)
    pointer.move_to(*start)
    pointer.button(True)
    burst(pointer, start, way)
    pointer.button(False)
    at = grabbed(pointer, (start[0] + way[0], start[1] + way[1]))
    return corner[0] + at[0] - start[0], corner[1] + at[1] - start[1]


def panel_at(screenshot, corner, beneath):
    """Whether the panel lies at the corner over what is beneath, within a
    logical pixel: its left edge beside the rounded corners, and its top
    edge; over black, where these do not show, the ring's outer edges."""
    panel = p.panel_over(beneath)
    if near(panel, beneath):
        return ring_at(screenshot, corner, beneath)
    if not wait_for_pixel(screenshot, *p.on_screen(corner, p.EDGE), panel):
        return False
    shot = screenshot()
    (x, row), (column, y) = p.on_screen(corner, (0, 20)), p.on_screen(corner, (112, 0))
    near_by = sorted(range(-p.SCALE, p.SCALE + 1), key=abs)
    left = next((x + d for d in near_by if near(shot(x + d, row), panel)
                 and near(shot(x + d - 1, row), beneath)), None)
    top = next((y + d for d in near_by if near(shot(column, y + d), panel)
                and near(shot(column, y + d - 1), beneath)), None)
    if left is None or top is None:
        print("       the panel's corner is not within a pixel of %s: left edge %s, top edge %s"
              % (corner, edge(shot, x, row, panel, 1, 0), edge(shot, column, y, panel, 0, 1)), flush=True)
    return left is not None and top is not None


# The ring's outer edge (its pen is 8 wide) runs through x = 34 at 9 o'clock
# and y = 203 at 6 o'clock: a point just inside it and one just outside, each
# a pixel clear of the edge, tell the panel's place within a pixel.
RING_EDGES = (((35, 124), (32, 124)), ((112, 201), (112, 204)))


def ring_at(screenshot, corner, beneath):
    """Whether the panel's ring lies where the corner puts it, within a
    logical pixel; waits a while for it to get there."""

    def ring(shot, point):
        seen = shot(*p.on_screen(corner, point))
        return near(seen, p.track_over(beneath)) or near(seen, p.WHITE)

    def there():
        shot = screenshot()
        return all(ring(shot, inside) and near(shot(*p.on_screen(corner, outside)), beneath)
                   for inside, outside in RING_EDGES)

    if wait_for(there, 5):
        return True
    shot = screenshot()
    print("       the panel's ring is not where a corner at %s puts it: %s"
          % (corner, [(shot(*p.on_screen(corner, i)), shot(*p.on_screen(corner, o))) for i, o in RING_EDGES]),
          flush=True)
    return False


def edge(shot, x, y, colour, dx, dy, reach=400):
    """Where a panel's left (dx = 1) or top (dy = 1) edge nearest (x, y)
    lies along its row or column, or None."""
    for d in sorted(range(-reach, reach), key=abs):
        if near(shot(x + d * dx, y + d * dy), colour) and not near(shot(x + (d - 1) * dx, y + (d - 1) * dy), colour):
            return (x + d * dx) if dx else (y + d * dy)
    return None


def panel_stays_above(process, x, y, pointer, screenshot, tab_then_space, drag=(250, -150), clear=(200, 100)):
    """The panel's process and its top left corner; the compositor's pointer
    (move_to, button, click), screenshot () -> ((x, y) -> rgb), a way to
    type Tab then Space, where to drag the panel by, and a point of the
    other window that the panel leaves clear."""

    def at(point, dx=0, dy=0):
        return p.on_screen((x, y), point, dx, dy)

    # An ordinary window afterwards, maximized over the panel's place; a
    # click on it gives it the focus and raises it.
    helper = subprocess.Popen([sys.executable, "-m", "harness.gtkwindow"], env=dict(os.environ, GDK_BACKEND="wayland"))
    try:
        check(wait_for_pixel(screenshot, 50, 400, GREEN), "the other window opens over the whole output")
        pointer.click(50, 400)
        check(wait_for_pixel(screenshot, *clear, RED), "the other window takes the click")
        panel = p.panel_over(RED)
        shot = screenshot()
        check(near(shot(*at(p.EDGE)), panel) and near(shot(*at(p.TWELVE)), over(p.WHITE, 50, panel)),
              "the panel stays above it: %s" % (shot(*at(p.EDGE)),))

        # A quick flick by the panel's body: 20 moves 2 ms apart, faster
        # than the compositor draws, leave the grabbed point under the pointer.
        x, y = flick(pointer, (x, y), drag)
        check(panel_at(screenshot, (x, y), RED), "a quick drag moves the panel by the pointer's offset")
        check(near(screenshot()(*at((-3, 100))), RED), "the other window shows where the panel was")

        # A click on the panel gives it the keyboard: Tab, then Space on ✚.
        # (Not the drag's press: where focus follows the mouse, as in sway
        # 1.10, a flick that outruns the panel passes the keyboard to the
        # window it crosses.)
        pointer.click(*at(p.BODY))
        tab_then_space()
        check(wait_for_pixel(screenshot, *at(p.FIRST_EIGHTH), p.WHITE), "Tab then Space adds a cup")

        pointer.click(*at(p.CLOSE))
        status = exit_status(process)
        check(status == 0, "× ends the program with status 0: %s" % status)
    finally:
        helper.kill()
        helper.wait(10)
