#!/usr/bin/python3
"""The panel under KDE Plasma's compositor, KWin on Wayland (virtual).

    kwin.py WATER_COUNTER

Runs inside kwin-session.sh. Drives the pointer and keyboard through KWin's
fake input protocol (spoken on the Wayland socket directly) and looks at the
screen through KWin's ScreenShot2 D-Bus interface. The desktop is black.
Prints 'N passed, N failed'.
"""

import os
import struct
import subprocess
import time
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(here, "..", "wayland"), os.path.join(here, "..", "desktop")]
from checks import check, exit_status, finish, wait_for  # noqa: E402
from wire import BUTTON_LEFT, WaylandClient, near, over  # noqa: E402

program = sys.argv[1]
WIDTH, HEIGHT = 1280, 800
BLACK, WHITE = (0, 0, 0), (255, 255, 255)
KEY_TAB, KEY_SPACE = 15, 57  # evdev codes


class FakeInput(WaylandClient):
    """KWin's org_kde_kwin_fake_input: absolute pointer, buttons, keys."""

    def __init__(self):
        super().__init__()
        self.input = self.bind("org_kde_kwin_fake_input", 4)
        self.send(self.input, 0, self.string("water-counter test") + self.string("drives the panel"))
        self.roundtrip()

    def move_to(self, x, y):
        self.send(self.input, 9, struct.pack("<ii", x * 256, y * 256))  # pointer_motion_absolute
        self.roundtrip()
        time.sleep(0.05)

    def button(self, pressed):
        self.send(self.input, 2, struct.pack("<II", BUTTON_LEFT, 1 if pressed else 0))
        self.roundtrip()

    def click(self, x, y):
        self.move_to(x, y)
        self.button(True)
        self.button(False)

    def key(self, code):
        for state in (1, 0):
            self.send(self.input, 10, struct.pack("<II", code, state))  # keyboard_key
        self.roundtrip()


def screenshot():
    """The workspace as a function (x, y) -> (r, g, b)."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    read, write = os.pipe()
    fds = Gio.UnixFDList.new()
    index = fds.append(write)
    os.close(write)
    reply, _ = bus.call_with_unix_fd_list_sync(
        "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureWorkspace",
        GLib.Variant("(a{sv}h)", ({}, index)), GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE,
        10000, fds, None)
    del fds  # its copy of the pipe's writing end, so that reading ends
    info = reply.unpack()[0]
    data = b""
    while chunk := os.read(read, 1 << 20):
        data += chunk
    os.close(read)
    stride = info["stride"]

    def at(x, y):
        b, g, r = data[y * stride + x * 4:y * stride + x * 4 + 3]  # premultiplied ARGB32, opaque here
        return r, g, b

    return at


def where(colour):
    """The top left corner of what shows a colour, for messages."""
    shot = screenshot()
    points = [(i, j) for j in range(0, HEIGHT, 2) for i in range(0, WIDTH, 2) if near(shot(i, j), colour)]
    return points[0] if points else None


def wait_for_pixel(x, y, colour):
    return wait_for(lambda: near(screenshot()(x, y), colour), 5)


pointer = FakeInput()
processes = []
try:
    process = subprocess.Popen([program])
    processes.append(process)
    # A layer surface in the middle of the output.
    x, y = (WIDTH - 225) // 2, (HEIGHT - 225) // 2
    track = over(WHITE, 50, BLACK)
    check(wait_for_pixel(x + 112, y + 124 - 74, track), "the panel is drawn in the middle")

    # An ordinary window afterwards, maximized over the panel's place, and
    # clicked: it takes the focus, and the panel stays above it.
    helper = subprocess.Popen(["/usr/bin/python3", os.path.join(here, "..", "wayland", "helper.py")],
                              env=dict(os.environ, GDK_BACKEND="wayland"))
    processes.append(helper)
    green, red = (0, 100, 0), (139, 0, 0)
    check(wait_for_pixel(100, 400, green), "the other window opens over the whole output")
    pointer.click(100, 400)
    check(wait_for_pixel(200, 300, red), "the other window takes the click")
    panel = over(BLACK, 100, red)
    shot = screenshot()
    check(near(shot(x + 5, y + 5), panel) and near(shot(x + 112, y + 124 - 74), over(WHITE, 50, panel)),
          "the panel stays above it: %s" % (shot(x + 5, y + 5),))

    # A drag by the panel's body moves it by the pointer's offset.
    pointer.move_to(x + 30, y + 40)
    pointer.button(True)
    for step in range(1, 11):
        pointer.move_to(x + 30 + 25 * step, y + 40 - 15 * step)
    pointer.button(False)
    x, y = x + 250, y - 150
    check(wait_for_pixel(x + 5, y + 5, panel) and wait_for_pixel(x + 220, y + 220, panel),
          "a left drag moves the panel by the pointer's offset: to %s, expected %s"
          % (where(panel), (x, y)))
    check(near(screenshot()(x - 3, y + 100), red), "the other window shows where the panel was")

    # The panel took the keyboard with the click: Tab, then Space on ✚.
    pointer.key(KEY_TAB)
    pointer.key(KEY_SPACE)
    check(wait_for_pixel(x + 112 + 52, y + 124 - 52, WHITE), "Tab then Space adds a cup")

    pointer.click(x + 192, y + 27)
    status = exit_status(process)
    check(status == 0, "× ends the program with status 0: %s" % status)
finally:
    for p in processes:
        if p.poll() is None:
            p.kill()
            p.wait()

finish()
