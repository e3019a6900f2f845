#!/usr/bin/python3
"""The panel under KDE Plasma's compositor, KWin on Wayland (virtual).

    kwin.py WATER_COUNTER [outputs|pointers|edges|restart]

Runs inside kwin-session.sh. Drives the pointer and keyboard through KWin's
fake input protocol (spoken on the Wayland socket directly) and looks at the
screen through KWin's ScreenShot2 D-Bus interface, or, for a KWin that
offers none, at the windows it draws its outputs in. The desktop is black.
Prints 'N passed, N failed'.
"""

import os
import signal
import subprocess
import sys

from harness import panel as p
from harness.above import GREEN, RED, burst, flick, grabbed, panel_at, panel_stays_above
from harness.checks import check, exit_status, finish, wait_for
from harness.children import Children
from harness.drags import across_outputs, drag, whole_on
from harness.screen import near, wait_for_pixel
from kwininput import CursorProbe, FakeInput
from kwinscreen import HEIGHT, WIDTH, X11_DISPLAY, outputs, screenshot, screenshots_offered

program = sys.argv[1]
mode = sys.argv[2] if len(sys.argv) > 2 else ""
KEY_TAB, KEY_SPACE = 15, 57  # evdev codes


def two_outputs(process, corner):
    """Across to the second output (to the right of the first) and back; and
    brought back when the output it is on goes away."""
    corner = flick(pointer, corner, (900, 40))
    check(panel_at(screenshot, corner, p.BLACK), "dragged onto the second output, it lands by the pointer's offset")
    corner = flick(pointer, corner, (-900, -40))
    check(panel_at(screenshot, corner, p.BLACK), "dragged back, it returns to the first output")
    corner = flick(pointer, corner, (900, 0))
    check(panel_at(screenshot, corner, p.BLACK), "and across again")
    pointer.click(*p.on_screen(corner, p.ADD))
    check(wait_for_pixel(screenshot, *p.on_screen(corner, p.FIRST_EIGHTH), p.WHITE), "✚ works there")
    # Unplugged mid-drag.
    start = p.on_screen(corner, p.BODY)
    pointer.move_to(*start)
    pointer.button(True)
    burst(pointer, start, (-60, 30), 6)
    subprocess.run(["kscreen-doctor", "output.%s.disable" % outputs()[1][0]], capture_output=True, timeout=30)
    middle = ((WIDTH - p.SIZE) // 2, (HEIGHT - p.SIZE) // 2)
    check(panel_at(screenshot, middle, p.BLACK), "its output unplugged mid-drag, the panel comes back whole on the other")
    check(process.poll() is None, "and the program goes on")
    check(wait_for_pixel(screenshot, *p.on_screen(middle, p.FIRST_EIGHTH), p.WHITE), "with its count")
    # The drag ended with the output: the button still down, then let go,
    # and the pointer moving on move the panel no more. KWin put the pointer
    # somewhere on the remaining output.
    pointer.at = None
    away = (middle[0] + 300, middle[1] + 200)
    pointer.move_to(*away)
    burst(pointer, away, (100, 50), 10)
    pointer.button(False)
    burst(pointer, (away[0] + 100, away[1] + 50), (-250, -120), 10)
    pointer.click(*p.on_screen(middle, p.ADD))
    check(wait_for_pixel(screenshot, *p.on_screen(middle, p.QUARTER_PAST), p.WHITE)
          and panel_at(screenshot, middle, p.BLACK), "the panel stays, and ✚ there adds a cup")
    pointer.click(*p.on_screen(middle, p.CLOSE))
    status = exit_status(process)
    check(status == 0, "× ends the program with status 0: %s" % status)


def pointers():
    """Every kind of pointer drags the panel as a mouse does, across two
    outputs: a mouse, a pointer that gives only absolute positions (a
    virtual machine's tablet, a remote desktop) and a finger."""
    first, second = (0, 0, WIDTH, HEIGHT), (WIDTH, 0, WIDTH, HEIGHT)
    middle = ((WIDTH - p.SIZE) // 2, (HEIGHT - p.SIZE) // 2)
    for kind in ("mouse", "absolute", "touch"):
        print("       with %s" % {"mouse": "a mouse", "absolute": "absolute positions", "touch": "a finger"}[kind],
              flush=True)
        pointer.kind, pointer.at = kind, None
        process = children.start([program])
        check(wait_for_pixel(screenshot, *p.on_screen(middle, p.TWELVE), p.track_over(p.BLACK), 30)
              and panel_at(screenshot, middle, p.BLACK), "the panel starts in the middle of the first output")
        # The pointer jumps onto ✚ and presses at once.
        pointer.click(*p.on_screen(middle, p.ADD))
        check(wait_for_pixel(screenshot, *p.on_screen(middle, p.FIRST_EIGHTH), p.WHITE),
              "the first click on the fresh panel adds a cup")
        corner = across_outputs(pointer, lambda c: panel_at(screenshot, c, p.BLACK), middle, first, second)
        corner = drag(pointer, corner, (1300, 50))
        check(panel_at(screenshot, corner, p.BLACK), "a drag of (1300, 50) puts it on the second output by the offset")
        corner = drag(pointer, corner, (-1300, -50))
        check(panel_at(screenshot, corner, p.BLACK), "and back")
        if kind == "touch":
            # Taken back mid-drag, with the finger just across the border,
            # the touch ends the drag: the panel lies whole on the output
            # the finger is on, as at a release. The next one drags from there.
            start = p.on_screen(corner, p.BODY)
            pointer.move_to(*start)
            pointer.button(True)
            burst(pointer, start, (WIDTH + 20 - start[0], 0), 10)
            pointer.cancel()
            back = corner
            corner = whole_on(second, (WIDTH + 20 - p.BODY[0], corner[1]))
            check(panel_at(screenshot, corner, p.BLACK), "a touch taken back mid-drag ends it as a release does")
            # Grabbed elsewhere than before: nothing of the last drag is kept.
            corner = drag(pointer, corner, (back[0] - corner[0], back[1] - corner[1]), grab=(100, 20))
            check(panel_at(screenshot, corner, p.BLACK), "and the next touch drags it from where it grabs it")
            pointer.click(*p.on_screen(corner, p.ADD))
            check(wait_for_pixel(screenshot, *p.on_screen(corner, p.QUARTER_PAST), p.WHITE), "a tap on ✚ adds a cup")
            subprocess.run(["kscreen-doctor", "output.%s.disable" % outputs()[1][0]], capture_output=True, timeout=30)
            check(wait_for(lambda: not outputs()[1][5], 10) and panel_at(screenshot, corner, p.BLACK),
                  "the other output unplugged, the panel stays where it is")
        pointer.click(*p.on_screen(corner, p.CLOSE))
        status = exit_status(process)
        check(status == 0, "× ends the program with status 0: %s" % status)


def ring_on(output):
    """Whether the panel's faint ring shows anywhere on the output."""
    left, top, width, height = output
    shot = screenshot()
    track = p.track_over(p.BLACK)
    return any(near(shot(x, y), track, 2) for y in range(top, top + height, 6) for x in range(left, left + width, 3))


def held_at_the_border():
    """Mid-drag, a mouse pushed 50 pixels on into the border between the
    outputs, where KWin's barrier holds the pointer while the mouse moves on:
    the panel is where the pointer is held, grabbed by a point far enough
    left that the panel still shows on the first output."""
    middle = ((WIDTH - p.SIZE) // 2, (HEIGHT - p.SIZE) // 2)
    grab = (200, 100)
    pointer.kind = "mouse"
    process = children.start([program])
    check(wait_for_pixel(screenshot, *p.on_screen(middle, p.TWELVE), p.track_over(p.BLACK), 30)
          and panel_at(screenshot, middle, p.BLACK), "the panel starts in the middle of the first output")
    start = p.on_screen(middle, grab)
    for _ in range(2):
        pointer.at = None
        pointer.move_to(*start)
    pointer.button(True)
    sent = (WIDTH + 50, start[1])
    burst(pointer, start, (sent[0] - start[0], 0), moves=50)
    at = grabbed(pointer, sent)
    corner = (at[0] - grab[0], at[1] - grab[1])
    check(panel_at(screenshot, corner, p.BLACK),
          "mid-drag, pushed on into the border, the panel is where the pointer is held (%d, %d)" % at)
    pointer.button(False)
    at = grabbed(pointer, at)
    output = (0, 0, WIDTH, HEIGHT) if at[0] < WIDTH else (WIDTH, 0, WIDTH, HEIGHT)
    corner = whole_on(output, (at[0] - grab[0], at[1] - grab[1]))
    check(wait_for(lambda: panel_at(screenshot, corner, p.BLACK), 10),
          "released there, it lies whole on the output the pointer is on")
    pointer.click(*p.on_screen(corner, p.CLOSE))
    status = exit_status(process)
    check(status == 0, "× ends the program with status 0: %s" % status)


def edges():
    """With KWin's defaults a mouse's pointer is held at the border between
    two outputs for its first 100 pixels, and at the layout's outer edges
    for good, while the mouse moves on. Wherever the pointer is then, the
    grabbed point must be under it: the test cannot see the pointer, but a
    move from there by the way from the grabbed point to × must land on ×.
    Absolute positions and a finger, sent past the layout's edge, make the
    same drags."""
    middle = ((WIDTH - p.SIZE) // 2, (HEIGHT - p.SIZE) // 2)
    to_close = (p.CLOSE[0] - p.BODY[0], p.CLOSE[1] - p.BODY[1])
    legs = {"across the border": [(900, 40)],
            "across the border, into the layout's right edge and 800 pixels back":
                [(2 * WIDTH - middle[0], 0), (300, 0), (-800, 0)]}
    for kind in ("mouse", "absolute", "touch"):
        print("       with %s" % {"mouse": "a mouse", "absolute": "absolute positions", "touch": "a finger"}[kind],
              flush=True)
        pointer.kind = kind
        for name, way in legs.items():
            process = children.start([program])
            check(wait_for_pixel(screenshot, *p.on_screen(middle, p.TWELVE), p.track_over(p.BLACK), 30)
                  and panel_at(screenshot, middle, p.BLACK), "the panel starts in the middle of the first output")
            at = p.on_screen(middle, p.BODY)
            # From the second output the barrier holds even a jump; a second
            # one, within the first output, lands.
            for _ in range(2):
                pointer.at = None
                pointer.move_to(*at)
            pointer.button(True)
            for leg in way:
                burst(pointer, at, leg, moves=max(abs(leg[0]), abs(leg[1])) // 15)
                at = (at[0] + leg[0], at[1] + leg[1])
            pointer.button(False)
            # Released there, the panel is made anew on the second output.
            check(wait_for(lambda: ring_on((WIDTH, 0, WIDTH, HEIGHT)), 10), "the panel is shown on the second output")
            pointer.move_to(at[0] + to_close[0], at[1] + to_close[1])
            pointer.button(True)
            pointer.button(False)
            status = exit_status(process)
            check(status == 0, "dragged %s, the panel is where the pointer holds it: × is under the pointer (%s)"
                  % (name, status))


def ignores_sigpipe(pid):
    with open("/proc/%d/status" % pid) as status:
        ignored = next(int(line.split()[1], 16) for line in status if line.startswith("SigIgn:"))
    return bool(ignored & 1 << (signal.SIGPIPE - 1))


def panel_pixels(shot, corner):
    """The panel's square as the screen shows it, by its own points."""
    size = p.SIZE * p.SCALE
    return {(x, y): shot(corner[0] + x, corner[1] + y) for y in range(size) for x in range(size)}


def restart(process, corner):
    """KWin crashes and kwin_wayland_wrapper starts it again behind the same
    socket: Qt connects anew (QT_WAYLAND_RECONNECT), and the panel comes back
    as a layer surface above the rest, with its count."""
    global pointer
    for _ in range(3):
        pointer.click(*p.on_screen(corner, p.ADD))
    check(wait_for_pixel(screenshot, *p.on_screen(corner, p.QUARTER_PAST), p.WHITE), "three cups before the crash")
    # Qt may write into a pipe it is closing while it reconnects, which only
    # one run in tens shows: the program must take that write's SIGPIPE as an
    # error, not die of it.
    check(ignores_sigpipe(process.pid), "a write into a closed pipe cannot end the program")
    # The pointer off the panel, as it will be after the restart.
    pointer.move_to(WIDTH - 20, HEIGHT - 20)
    shown = panel_pixels(screenshot(), corner)
    kwin = subprocess.run(["pgrep", "-f", "-x", os.environ["KWIN_BINARY"] + " .*"],
                          capture_output=True, text=True, timeout=30).stdout.split()
    check(len(kwin) == 1, "one KWin runs: %s" % kwin)
    before = kwin[0] if kwin else None
    subprocess.run(["kill", "-KILL"] + kwin, timeout=30)

    def restarted():
        now = subprocess.run(["pgrep", "-f", "-x", os.environ["KWIN_BINARY"] + " .*"],
                             capture_output=True, text=True, timeout=30).stdout.split()
        return now and now != [before] and (X11_DISPLAY or screenshots_offered())

    check(wait_for(restarted, 30), "the wrapper starts KWin again")
    # The old fake input went with the old KWin.
    pointer = FakeInput(probe)
    middle = ((WIDTH - p.SIZE) // 2, (HEIGHT - p.SIZE) // 2)
    check(panel_at(screenshot, middle, p.BLACK), "the panel comes back in the middle")
    check(process.poll() is None, "the program goes on")
    check(wait_for_pixel(screenshot, *p.on_screen(middle, p.QUARTER_PAST), p.WHITE), "with its count")
    pointer.move_to(WIDTH - 20, HEIGHT - 20)
    after = panel_pixels(screenshot(), middle)
    differ = [point for point in shown if shown[point] != after[point]]
    check(not differ, "it looks exactly as before: %d pixels differ%s"
          % (len(differ), ", first at %s: %s, before %s" % (differ[0], after[differ[0]], shown[differ[0]])
             if differ else ""))
    helper = children.start([sys.executable, "-m", "harness.gtkwindow"], env=dict(os.environ, GDK_BACKEND="wayland"))
    check(wait_for_pixel(screenshot, 50, 400, GREEN), "a window opened afterwards covers the whole output")
    pointer.click(50, 400)
    check(wait_for_pixel(screenshot, 200, 100, RED), "and takes the click")
    check(wait_for_pixel(screenshot, *p.on_screen(middle, p.QUARTER_PAST), p.WHITE), "the panel stays above it")
    # An opaque buffer would show the corner black.
    corner_pixel = screenshot()(*middle)
    check(panel_at(screenshot, middle, RED) and near(corner_pixel, RED),
          "translucent as before, its corners rounded (the corner shows %s)" % (corner_pixel,))
    corner = flick(pointer, middle, (250, -150))
    check(wait_for_pixel(screenshot, *p.on_screen(corner, p.QUARTER_PAST), p.WHITE)
          and near(screenshot()(*p.on_screen(middle, p.QUARTER_PAST)), RED),
          "a quick drag moves it by the pointer's offset")
    pointer.key(KEY_TAB)
    pointer.key(KEY_SPACE)
    # The fourth cup reaches past 5 o'clock.
    check(wait_for_pixel(screenshot, *p.on_screen(corner, p.on_ring(170)), p.WHITE), "Tab then Space adds a cup")
    pointer.click(*p.on_screen(corner, p.CLOSE))
    status = exit_status(process)
    check(status == 0, "× ends the program with status 0: %s" % status)
    helper.kill()


probe = CursorProbe(os.environ["HOME"]) if X11_DISPLAY else None
pointer = FakeInput(probe)
with Children() as children:
    if mode == "pointers":
        pointers()
        finish()
    if mode == "edges":
        held_at_the_border()
        edges()
        finish()
    process = children.start([program])
    # A layer surface in the middle of the output.
    x, y = (WIDTH - p.SIZE) // 2, (HEIGHT - p.SIZE) // 2
    # A loaded machine may take seconds to start the program.
    check(wait_for_pixel(screenshot, *p.on_screen((x, y), p.TWELVE), p.track_over(p.BLACK), 30),
          "the panel is drawn in the middle")
    if mode == "outputs":
        two_outputs(process, (x, y))
    elif mode == "restart":
        restart(process, (x, y))
    else:
        panel_stays_above(process, x, y, pointer, screenshot,
                          lambda: (pointer.key(KEY_TAB), pointer.key(KEY_SPACE)))

finish()
