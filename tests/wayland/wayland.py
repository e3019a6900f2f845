#!/usr/bin/python3
"""The panel under a real Wayland compositor (sway, headless).

    wayland.py WATER_COUNTER layer|window|scaled

Runs inside wayland-session.sh, with WAYLAND_DISPLAY, SWAYSOCK and
XDG_RUNTIME_DIR set. Drives the pointer through a
virtual pointer of its own (the wlr virtual-pointer protocol, spoken on the
Wayland socket directly) and the keyboard with wtype, finds windows through
sway's IPC and looks at the screen with grim. What it expects:
- layer: the panel as a layer surface above other windows (builds with
  LayerShellQt); with QT_WAYLAND_SHELL_INTEGRATION set, or without Qt's
  layer-shell plugin, an ordinary window;
- window: the panel as an ordinary window that the compositor moves;
- scaled: on an output at scale 2, the panel drawn at 450 x 450;
- outputs: a layer surface dragged onto a second output at scale 2 and
  back, and brought back when its output goes away.
Prints 'N passed, N failed'.
"""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from harness import panel as p
from harness.above import burst, flick, panel_at, panel_stays_above
from harness.checks import check, exit_status, finish, wait_for
from harness.children import Children
from harness.drags import across_outputs
from harness.screen import from_ppm, near
from harness.screen import wait_for_pixel as wait_for_pixel_in
from harness.wire import BUTTON_LEFT, WaylandClient

program = sys.argv[1]
mode = sys.argv[2]

# The colours the panel shows over sway's background.
DESKTOP = p.DESKTOP
PANEL = p.panel_over(DESKTOP)
TRACK = p.track_over(DESKTOP)


class VirtualPointer(WaylandClient):
    """A pointer of the test's own: zwlr_virtual_pointer_v1."""

    def __init__(self, width, height):
        super().__init__()
        self.width, self.height = width, height
        manager = self.bind("zwlr_virtual_pointer_manager_v1", 1)
        self.pointer = self.new_id()
        # create_virtual_pointer(seat: null = the default seat, id)
        self.send(manager, 0, struct.pack("<II", 0, self.pointer))
        self.roundtrip()

    def now(self):
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    def move_to(self, x, y):
        # motion_absolute(time, x, y, x_extent, y_extent), then frame
        self.send(self.pointer, 1, struct.pack("<IIIII", self.now(), x, y, self.width, self.height))
        self.send(self.pointer, 4)

    def button(self, pressed):
        self.send(self.pointer, 2, struct.pack("<III", self.now(), BUTTON_LEFT, 1 if pressed else 0))
        self.send(self.pointer, 4)
        time.sleep(0.02)

    def click(self, x, y):
        self.move_to(x, y)
        self.button(True)
        self.button(False)


def windows():
    """The program's windows: {pid: (x, y, width, height)}."""
    tree = json.loads(subprocess.check_output(["swaymsg", "-t", "get_tree"], timeout=30))
    found = {}

    def walk(node):
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            if child.get("app_id") == "water-counter":
                r = child["rect"]
                found[child["pid"]] = (r["x"], r["y"], r["width"], r["height"], child["type"])
            walk(child)

    walk(tree)
    return found


def screenshot():
    """The screen as a function (x, y) -> (r, g, b), from grim."""
    return from_ppm(subprocess.check_output(["grim", "-t", "ppm", "-"], timeout=30))


def start(**environment):
    process = children.start([program], env=dict(os.environ, **environment))
    window = wait_for(lambda: windows().get(process.pid))
    return process, window


def wait_for_pixel(x, y, colour):
    return wait_for_pixel_in(screenshot, x, y, colour)


def as_window():
    """The panel as an ordinary window: a user's choice of shell, or a build
    without the layer shell."""
    environment = {"QT_WAYLAND_SHELL_INTEGRATION": "xdg-shell"} if mode == "layer" else {}
    # A second panel, moved out of the way first: the window beneath.
    beneath, b = start(**environment)
    check(b is not None and b[4] == "floating_con", "the panel floats: %s" % (b,))
    bx, by = b[0], b[1]
    check(wait_for_pixel(bx + 5, by + 5, PANEL), "the first panel is drawn")

    # Drag it 300 to the right by its panel: the compositor moves it.
    pointer.move_to(bx + 112, by + 60)
    pointer.button(True)
    # The compositor starts the move where the pointer is when the program's
    # request reaches it; a pointer already on its way would be left behind
    # by that much.
    time.sleep(0.3)
    for step in range(1, 11):
        pointer.move_to(bx + 112 + 30 * step, by + 60 + 4 * step)
    pointer.button(False)
    moved = wait_for(lambda: windows()[beneath.pid][:2] == (bx + 300, by + 40) and windows()[beneath.pid])
    check(moved, "a left drag moves the window by the pointer's offset: %s" % (windows()[beneath.pid],))
    bx, by = windows()[beneath.pid][:2]

    process, w = start(**environment)
    x, y, width, height = w[:4]
    check((width, height) == (225, 225), "the window is the panel: %d x %d" % (width, height))
    check(wait_for_pixel(x + 5, y + 5, PANEL), "the panel is translucent over the desktop")
    shot = screenshot()
    check(near(shot(*p.on_screen((x, y), p.TWELVE)), TRACK), "the faint ring at 12 o'clock")
    check(near(shot(x - 2, y + 100), DESKTOP) and near(shot(x + 100, y - 2), DESKTOP),
          "no frame or title bar around the panel")
    check(near(shot(x, y), DESKTOP), "the corners are rounded")

    for _ in range(3):
        pointer.click(*p.on_screen((x, y), p.ADD))
    check(wait_for_pixel(*p.on_screen((x, y), p.QUARTER_PAST), p.WHITE), "three clicks on ✚ draw a white arc")
    check(near(screenshot()(*p.on_screen((x, y), p.FIRST_EIGHTH)), p.WHITE), "the arc passes half past one")
    pointer.click(*p.on_screen((x, y), p.CLEAR))
    check(wait_for_pixel(*p.on_screen((x, y), p.QUARTER_PAST), TRACK), "〇 takes the arc away")

    # Beside the panel, over where the window used to be larger: the click
    # reaches the panel beneath, whose arc grows.
    check(bx + p.ADD[0] > x + p.SIZE, "the window beneath lies beside the panel")
    pointer.click(*p.on_screen((bx, by), p.ADD))
    check(wait_for_pixel(*p.on_screen((bx, by), p.FIRST_EIGHTH), p.WHITE),
          "a click beside the panel reaches the window beneath")

    pointer.click(*p.on_screen((x, y), p.CLOSE))
    status = exit_status(process)
    check(status == 0, "× ends the program with status 0: %s" % status)


def layer_surface():
    """The panel as a layer surface, in the middle of the output."""
    process = children.start([program])
    # Centred on the 1024 x 768 output.
    x, y = (1024 - 225) // 2, (768 - 225) // 2
    check(wait_for_pixel(x + 5, y + 5, PANEL), "the panel is drawn in the middle, translucent")
    check(process.pid not in windows(), "the panel is no window of sway's: a layer surface")
    shot = screenshot()
    check(near(shot(*p.on_screen((x, y), p.TWELVE)), TRACK), "the faint ring at 12 o'clock")
    check(near(shot(x - 2, y + 100), DESKTOP) and near(shot(x, y), DESKTOP),
          "no frame, rounded corners")

    panel_stays_above(process, x, y, pointer, screenshot,
                      lambda: subprocess.run(["wtype", "-k", "Tab", "-k", "space"]))
    check(wait_for_pixel(50, 400, DESKTOP), "the other window is gone")


def without_layer_shell_plugin():
    """Qt's layer-shell plugin out of reach, as when LayerShellQt's library
    is installed without it: the panel is an ordinary window, never a layer
    surface that does not show. The plugin is hidden from the program alone,
    by a copy of Qt's shell plugins without it mounted over theirs."""
    hidden = []
    copies = tempfile.mkdtemp()
    for qt in ("qt5", "qt6"):
        plugins = "/usr/lib/x86_64-linux-gnu/%s/plugins/wayland-shell-integration" % qt
        if os.path.isdir(plugins):
            copy = os.path.join(copies, qt)
            os.mkdir(copy)
            for name in os.listdir(plugins):
                if "layer-shell" not in name:
                    subprocess.run(["cp", "-a", os.path.join(plugins, name), copy], check=True)
            hidden += ["mount --bind %s %s" % (copy, plugins)]
    script = " && ".join(hidden + ['exec "$0"'])
    # A user other than root mounts in a user namespace of its own.
    unshare = ["unshare", "--mount"] + (["--map-root-user"] if os.getuid() else [])
    process = children.start(unshare + ["sh", "-c", script, program])
    w = wait_for(lambda: windows().get(process.pid))
    check(w is not None and w[4] == "floating_con",
          "without Qt's layer-shell plugin the panel is an ordinary window: %s" % (w,))
    if w:
        check(wait_for_pixel(w[0] + 5, w[1] + 5, PANEL), "and it is drawn")
        pointer.click(*p.on_screen(w[:2], p.CLOSE))
        status = exit_status(process)
        check(status == 0, "× ends it with status 0: %s" % status)
    shutil.rmtree(copies)


def output_shot(name, left, scale):
    """One output as (x, y) -> rgb, in the layout's logical pixels; and the
    output in its own device pixels."""
    shot = from_ppm(subprocess.check_output(["grim", "-o", name, "-t", "ppm", "-"], timeout=30))
    return (lambda x, y: shot((x - left) * scale, y * scale)), shot


def first_output():
    return output_shot("HEADLESS-1", 0, 1)[0]


def second_output():
    return output_shot("HEADLESS-2", 1024, 2)[0]


def layout():
    """Both outputs as one (x, y) -> rgb, in the layout's logical pixels."""
    first, second = first_output(), second_output()
    return lambda x, y: first(x, y) if x < 1024 else second(x, y)


class Shifted:
    """The pointer in a second output's own logical pixels."""

    def __init__(self, by):
        self.by = by

    def move_to(self, x, y):
        pointer.move_to(x + self.by, y)

    def button(self, pressed):
        pointer.button(pressed)

    def click(self, x, y):
        pointer.click(x + self.by, y)


def two_outputs():
    """Two outputs side by side, the second at scale 2; the program started
    without SWAYSOCK, as a launcher may start it."""
    process = children.start([program], env={k: v for k, v in os.environ.items() if k != "SWAYSOCK"})
    middle = ((1024 - p.SIZE) // 2, (768 - p.SIZE) // 2)
    check(panel_at(first_output, middle, DESKTOP), "the panel starts in the middle of the first output")
    corner = across_outputs(pointer, lambda c: panel_at(layout, c, DESKTOP), middle, (0, 0, 1024, 768),
                            (1024, 0, 1024, 768))
    corner = flick(pointer, corner, (middle[0] - corner[0], middle[1] - corner[1]))

    corner = flick(pointer, corner, (700, 0))
    on_second = (corner[0] - 1024, corner[1])
    check(panel_at(second_output, corner, DESKTOP), "dragged onto the second output, it lands by the pointer's offset")
    check(near(first_output()(1020, corner[1] + 100), DESKTOP), "and leaves the first one")
    _, device = output_shot("HEADLESS-2", 1024, 2)
    row = [x for x in range(2048) if near(device(x, (corner[1] + 112) * 2), PANEL)]
    column = [y for y in range(1536) if near(device((on_second[0] + 20) * 2, y), PANEL)]
    size = (row[-1] - row[0] + 1 if row else 0, column[-1] - column[0] + 1 if column else 0)
    check(size == (450, 450), "there it is 450 x 450 device pixels, sharp at scale 2: %d x %d" % size)

    corner = flick(pointer, corner, (-700, 0))
    check(panel_at(first_output, corner, DESKTOP), "dragged back, it returns to the first output")
    check(wait_for_pixel_in(second_output, corner[0] + 700 + 5, corner[1] + 100, DESKTOP),
          "and leaves the second one")
    corner = flick(pointer, corner, (700, 60))
    check(panel_at(second_output, corner, DESKTOP), "and across again")

    pointer.click(*p.on_screen(corner, p.ADD))
    pointer.click(*p.on_screen(corner, p.ADD))
    check(wait_for_pixel_in(second_output, *p.on_screen(corner, p.QUARTER_PAST), p.WHITE), "✚ works there")
    pointer.click(*p.on_screen(corner, p.CLEAR))
    check(wait_for_pixel_in(second_output, *p.on_screen(corner, p.QUARTER_PAST), TRACK), "〇 works there")
    # The second output's workspace takes the next window once clicked.
    pointer.click(2000, 700)
    panel_stays_above(process, corner[0] - 1024, corner[1], Shifted(1024),
                      lambda: output_shot("HEADLESS-2", 0, 2)[0],
                      lambda: subprocess.run(["wtype", "-k", "Tab", "-k", "space"]), drag=(250, -150))


def qt_scale():
    """With Qt's own scale factor (QT_SCALE_FACTOR, which people set for a
    larger panel) the panel starts in the middle of the output, and dragged
    past the output's corner it lies whole in that corner: never lost past
    the edge, nor kept from reaching it."""
    for factor in (1.5, 0.75):
        size = round(p.SIZE * factor)
        process = children.start([program], env=dict(os.environ, QT_SCALE_FACTOR=str(factor)))
        corner = ((1024 - size) // 2, (768 - size) // 2)

        def lies_at(corner):
            """Its left and right edges there, within a pixel for the
            rounding of its size, halfway down."""
            x, y = corner[0], corner[1] + size // 2
            if not wait_for_pixel(x + 3, y, PANEL):
                return False
            shot = screenshot()
            return near(shot(x - 3, y), DESKTOP) and near(shot(x + size - 4, y), PANEL) \
                and (x + size + 3 >= 1024 or near(shot(x + size + 3, y), DESKTOP))

        check(lies_at(corner), "at scale %s the panel starts in the middle" % factor)
        grab = (corner[0] + size // 2, corner[1] + 12)
        pointer.move_to(*grab)
        pointer.button(True)
        burst(pointer, grab, (1023 - grab[0], 767 - grab[1]))
        pointer.button(False)
        check(lies_at((1024 - size, 768 - size)),
              "dragged past the corner, it lies whole in the corner, at scale %s" % factor)
        pointer.click(1024 - size + int(p.CLOSE[0] * factor), 768 - size + int(p.CLOSE[1] * factor))
        status = exit_status(process)
        check(status == 0, "× ends the program with status 0: %s" % status)


def scaled():
    """At scale 2 the panel takes 450 x 450 device pixels, drawn sharp."""
    process = children.start([program])
    wait_for(lambda: near(screenshot()(1024, 768), PANEL), 5)
    shot = screenshot()
    row = [x for x in range(2048) if near(shot(x, 768), PANEL)]
    column = [y for y in range(1536) if near(shot(1024 - 200, y), PANEL)]
    width = row[-1] - row[0] + 1 if row else 0
    height = column[-1] - column[0] + 1 if column else 0
    check((width, height) == (450, 450), "the panel is 450 x 450 device pixels: %d x %d" % (width, height))
    process.kill()


# The layout's size: the virtual pointer's absolute motion spans it.
pointer = VirtualPointer(2048 if mode == "outputs" else 1024, 768)
with Children() as children:
    # A keyboard from the start: a program gets its keyboard when the seat
    # first has one, and keys typed before that are lost. wtype's keyboard
    # lasts while it sleeps; later wtypes type through the same seat.
    children.start(["wtype", "-s", "600000"])
    if mode == "layer":
        layer_surface()
        as_window()
        without_layer_shell_plugin()
    elif mode == "window":
        as_window()
    elif mode == "qtscale":
        qt_scale()
    elif mode == "outputs":
        two_outputs()
    else:
        scaled()

finish()
