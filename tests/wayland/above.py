"""What the Wayland tests check of a layer surface on any compositor: above
an ordinary window opened and clicked after it, moved by a drag, keys after
a click, and × ending the program."""

import os
import subprocess

from checks import check, exit_status, wait_for
from wire import near, over

BLACK, WHITE = (0, 0, 0), (255, 255, 255)
GREEN, RED = (0, 100, 0), (139, 0, 0)  # helper.py's window, before and after a click


def panel_stays_above(process, x, y, pointer, screenshot, tab_then_space, drag=(250, -150), clear=(200, 100)):
    """The panel's process and its top left corner; the compositor's pointer
    (move_to, button, click), screenshot () -> ((x, y) -> rgb), a way to
    type Tab then Space, where to drag the panel by, and a point of the
    other window that the panel leaves clear."""

    def wait_for_pixel(px, py, colour):
        return wait_for(lambda: near(screenshot()(px, py), colour), 5)

    # An ordinary window afterwards, maximized over the panel's place; a
    # click on it gives it the focus and raises it.
    helper = subprocess.Popen(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "helper.py")],
                              env=dict(os.environ, GDK_BACKEND="wayland"))
    try:
        check(wait_for_pixel(50, 400, GREEN), "the other window opens over the whole output")
        pointer.click(50, 400)
        check(wait_for_pixel(*clear, RED), "the other window takes the click")
        panel = over(BLACK, 100, RED)
        shot = screenshot()
        check(near(shot(x + 5, y + 112), panel) and near(shot(x + 112, y + 124 - 74), over(WHITE, 50, panel)),
              "the panel stays above it: %s" % (shot(x + 5, y + 112),))

        # A drag by the panel's body moves it by the pointer's offset.
        pointer.move_to(x + 30, y + 40)
        pointer.button(True)
        for step in range(1, 11):
            pointer.move_to(x + 30 + drag[0] * step // 10, y + 40 + drag[1] * step // 10)
        pointer.button(False)
        x, y = x + drag[0], y + drag[1]
        check(wait_for_pixel(x + 5, y + 5, panel) and wait_for_pixel(x + 220, y + 220, panel),
              "a left drag moves the panel by the pointer's offset")
        check(near(screenshot()(x - 3, y + 100), RED), "the other window shows where the panel was")

        # The panel took the keyboard with the click: Tab, then Space on ✚.
        tab_then_space()
        check(wait_for_pixel(x + 112 + 52, y + 124 - 52, WHITE), "Tab then Space adds a cup")

        pointer.click(x + 192, y + 27)
        status = exit_status(process)
        check(status == 0, "× ends the program with status 0: %s" % status)
    finally:
        helper.kill()
        helper.wait()
