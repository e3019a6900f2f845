"""What the Wayland desktops' tests check of a panel kept above, on any
compositor: above an ordinary window opened and clicked after it, moved by a
drag, keys after a click, and × ending the program."""

import os
import subprocess
import sys

from harness import panel as p
from harness.checks import check, exit_status
from harness.screen import near, over, wait_for_pixel

GREEN, RED = (0, 100, 0), (139, 0, 0)  # gtkwindow's window, before and after a click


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

        # A drag by the panel's body moves it by the pointer's offset.
        pointer.move_to(*at(p.BODY))
        pointer.button(True)
        for step in range(1, 11):
            pointer.move_to(*at(p.BODY, drag[0] * step // 10, drag[1] * step // 10))
        pointer.button(False)
        x, y = x + drag[0], y + drag[1]
        check(wait_for_pixel(screenshot, *at((5, 5)), panel)
              and wait_for_pixel(screenshot, *at((p.SIZE - 5, p.SIZE - 5)), panel),
              "a left drag moves the panel by the pointer's offset")
        check(near(screenshot()(*at((-3, 100))), RED), "the other window shows where the panel was")

        # The panel took the keyboard with the click: Tab, then Space on ✚.
        tab_then_space()
        check(wait_for_pixel(screenshot, *at(p.FIRST_EIGHTH), p.WHITE), "Tab then Space adds a cup")

        pointer.click(*at(p.CLOSE))
        status = exit_status(process)
        check(status == 0, "× ends the program with status 0: %s" % status)
    finally:
        helper.kill()
        helper.wait()
