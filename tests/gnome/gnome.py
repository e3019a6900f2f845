#!/usr/bin/python3
"""The panel under GNOME Shell on Wayland (headless), as a Debian user gets
it: QT_QPA_PLATFORM unset, so the program itself picks Xwayland, where GNOME
keeps it above.

    gnome.py WATER_COUNTER [scaled|scaled-early|pointers]

Runs inside gnome-session.sh. Drives the pointer and keyboard through
Mutter's RemoteDesktop D-Bus interface, finds the panel through the X
server, and looks at the screen through the Shell's Screenshot interface.
Prints 'N passed, N failed'.
"""

import os
import subprocess
import sys
import tempfile

import gi

from harness import panel as p
from harness.above import burst, panel_at, panel_stays_above
from harness.checks import check, exit_status, finish, wait_for
from harness.children import Children
from harness.drags import drag
from harness.screen import looked, wait_for_pixel
from harness.wire import BUTTON_LEFT
from harness.x11 import find_window, geometry

gi.require_version("Gio", "2.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, Gio, GLib  # noqa: E402

program = sys.argv[1]
mode = sys.argv[2] if len(sys.argv) > 2 else ""
scaled = mode.startswith("scaled")
# The screen's own pixels: at scale 2 GNOME shows X11 windows unscaled.
WIDTH, HEIGHT = (2560, 1600) if scaled else (1280, 800)
KEY_ESCAPE, KEY_TAB, KEY_SPACE = 1, 15, 57  # evdev codes

bus = Gio.bus_get_sync(Gio.BusType.SESSION)


def call(name, path, interface, method, args=None, reply=None):
    return bus.call_sync(name, path, interface, method, args, reply and GLib.VariantType(reply),
                         Gio.DBusCallFlags.NONE, 10000, None)


# The Shell takes screenshots only for callers that own one of a few names:
# gnome-screenshot's up to GNOME 49, and the media keys' of
# gnome-settings-daemon (Print Screen), which no test session runs, in all.
for name in ("org.gnome.Screenshot", "org.gnome.SettingsDaemon.MediaKeys"):
    call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
         GLib.Variant("(su)", (name, 4)), "(u)")


class RemoteDesktop:
    """Mutter's remote desktop session: relative pointer motion, kept here as
    an absolute position from the top left corner; buttons; keys."""

    def __init__(self):
        self.path = call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                         "org.gnome.Mutter.RemoteDesktop", "CreateSession", None, "(o)").unpack()[0]
        self.session("Start")
        # Far beyond the corner: the pointer stops at it.
        self.session("NotifyPointerMotionRelative", GLib.Variant("(dd)", (-10 * WIDTH, -10 * HEIGHT)))
        self.x = self.y = 0

    def home(self):
        """Where the pointer is, wherever another device left it: held at the
        bottom left corner (the top left one opens the overview)."""
        self.session("NotifyPointerMotionRelative", GLib.Variant("(dd)", (-10 * WIDTH, 10 * HEIGHT)))
        self.x, self.y = 0, HEIGHT - 1

    def session(self, method, args=None):
        call("org.gnome.Mutter.RemoteDesktop", self.path, "org.gnome.Mutter.RemoteDesktop.Session", method, args)

    def move_to(self, x, y):
        """Without waiting for Mutter: the calls after it, which wait, come
        after it all the same."""
        # In the screen's pixels here; Mutter takes motion in logical ones.
        way = ((x - self.x) / p.SCALE, (y - self.y) / p.SCALE)
        bus.call("org.gnome.Mutter.RemoteDesktop", self.path, "org.gnome.Mutter.RemoteDesktop.Session",
                 "NotifyPointerMotionRelative", GLib.Variant("(dd)", way), None,
                 Gio.DBusCallFlags.NONE, -1, None, None, None)
        # Mutter holds the pointer at the screen's edges.
        self.x, self.y = max(0, min(x, WIDTH - 1)), max(0, min(y, HEIGHT - 1))

    def where(self):
        return self.x, self.y

    def button(self, pressed):
        self.session("NotifyPointerButton", GLib.Variant("(ib)", (BUTTON_LEFT, pressed)))

    def click(self, x, y):
        self.move_to(x, y)
        self.button(True)
        self.button(False)

    def key(self, code):
        for pressed in (True, False):
            self.session("NotifyKeyboardKeycode", GLib.Variant("(ub)", (code, pressed)))


class AbsoluteInput:
    """A remote desktop session with a screen cast of the monitor, which
    Mutter needs for positions: a pointer that gives absolute positions
    only, or a finger."""

    def __init__(self, kind):
        self.kind = kind
        self.path = call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                         "org.gnome.Mutter.RemoteDesktop", "CreateSession", None, "(o)").unpack()[0]
        session_id = call("org.gnome.Mutter.RemoteDesktop", self.path, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", ("org.gnome.Mutter.RemoteDesktop.Session", "SessionId")),
                          "(v)").unpack()[0]
        cast = call("org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast", "org.gnome.Mutter.ScreenCast",
                    "CreateSession", GLib.Variant("(a{sv})", ({"remote-desktop-session-id": GLib.Variant("s", session_id)},)),
                    "(o)").unpack()[0]
        self.stream = call("org.gnome.Mutter.ScreenCast", cast, "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor",
                           GLib.Variant("(sa{sv})", ("", {})), "(o)").unpack()[0]
        self.session("Start")
        self.at = None
        self.touching = False

    def session(self, method, args=None, wait=True):
        if wait:
            call("org.gnome.Mutter.RemoteDesktop", self.path, "org.gnome.Mutter.RemoteDesktop.Session", method, args)
        else:
            bus.call("org.gnome.Mutter.RemoteDesktop", self.path, "org.gnome.Mutter.RemoteDesktop.Session",
                     method, args, None, Gio.DBusCallFlags.NONE, -1, None, None, None)

    def move_to(self, x, y):
        if self.kind == "absolute":
            self.session("NotifyPointerMotionAbsolute", GLib.Variant("(sdd)", (self.stream, x, y)), wait=False)
        elif self.touching:
            self.session("NotifyTouchMotion", GLib.Variant("(sudd)", (self.stream, 0, x, y)), wait=False)
        self.at = (x, y)

    def button(self, pressed):
        if self.kind == "absolute":
            self.session("NotifyPointerButton", GLib.Variant("(ib)", (BUTTON_LEFT, pressed)))
        elif pressed:
            self.session("NotifyTouchDown", GLib.Variant("(sudd)", (self.stream, 0, *self.at)))
        else:
            self.session("NotifyTouchUp", GLib.Variant("(u)", (0,)))
        self.touching = pressed and self.kind == "touch"

    def click(self, x, y):
        self.move_to(x, y)
        self.button(True)
        self.button(False)


def screenshot():
    """The screen as a function (x, y) -> (r, g, b)."""
    with tempfile.NamedTemporaryFile(suffix=".png") as file:
        call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot",
             "Screenshot", GLib.Variant("(bbs)", (False, False, file.name)), "(bs)")
        picture = GdkPixbuf.Pixbuf.new_from_file(file.name)
        with open(file.name, "rb") as written:  # GNOME writes a file of its own there
            looked("png", written.read())
    data, stride, channels = picture.get_pixels(), picture.get_rowstride(), picture.get_n_channels()

    def at(x, y):
        offset = y * stride + x * channels
        return tuple(data[offset:offset + 3])

    return at


def overview_active():
    return call("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
                GLib.Variant("(ss)", ("org.gnome.Shell", "OverviewActive")), "(v)").unpack()[0]


def panel_geometry():
    """The panel's window as the X server has it, or None: GNOME places a
    new X11 window itself."""
    window = find_window(classname="water-counter")
    return window and geometry(window)


def pointers(process, corner, devices):
    """A pointer with positions only and a finger drag the panel as the
    mouse does: a burst, and moves 50 ms apart."""
    beneath = screenshot()(WIDTH - 40, HEIGHT // 2)
    for device in devices:
        kind = device.kind
        if kind == "touch":
            # The mouse first: its drag's motion is no finger's.
            pointer.home()
            corner = drag(pointer, corner, (120, 60))
            check(panel_at(screenshot, corner, beneath), "the mouse drags it before the finger")
        corner = drag(device, corner, (200, 100))
        check(panel_at(screenshot, corner, beneath), "%s: a burst of moves with no pause moves it by the offset" % kind)
        corner = drag(device, corner, (-150, -80), pause=0.05)
        check(panel_at(screenshot, corner, beneath), "%s: so do moves 50 ms apart" % kind)
    device.click(*p.on_screen(corner, p.ADD))
    check(wait_for_pixel(screenshot, *p.on_screen(corner, p.FIRST_EIGHTH), p.WHITE), "a tap on ✚ adds a cup")
    device.click(*p.on_screen(corner, p.CLOSE))
    status = exit_status(process)
    check(status == 0, "a tap on × ends the program with status 0: %s" % status)


def edge(corner):
    """The mouse pushes the panel 300 pixels on into the screen's right
    edge, which holds the pointer while the mouse's own motion goes on, and
    brings it 800 back: the grabbed point comes back under the pointer. The
    way ends halfway down, clear of the notifications under the top bar and
    of the bottom edge. Returns the panel's corner."""
    beneath = screenshot()(WIDTH - 40, HEIGHT // 2)
    start = p.on_screen(corner, p.BODY)
    pointer.move_to(*start)
    pointer.button(True)
    down = (HEIGHT - p.SIZE * p.SCALE) // 2 - corner[1]
    burst(pointer, start, (WIDTH - 1 - start[0] + 300 * p.SCALE, down), 40)
    burst(pointer, pointer.where(), (-800 * p.SCALE, 0), 40)
    pointer.button(False)
    at = pointer.where()
    corner = (at[0] - p.BODY[0] * p.SCALE, at[1] - p.BODY[1] * p.SCALE)
    check(panel_at(screenshot, corner, beneath),
          "pushed into the screen's edge and back, the grabbed point is under the pointer")
    return corner


pointer = RemoteDesktop()
# GNOME starts in the overview; Escape leaves it for the desktop.
pointer.key(KEY_ESCAPE)
check(wait_for(lambda: not overview_active(), 10), "Escape leaves the overview")
if mode == "pointers":
    devices = [AbsoluteInput("absolute"), AbsoluteInput("touch")]
    # Mutter makes its touchscreen at the first touch and its absolute
    # pointer at the first position; real ones are there before the
    # program starts. A pointer that Qt learned of only after its first
    # position had the press that came next land off it (seen under load).
    devices[1].click(WIDTH - 40, HEIGHT - 40)
    devices[0].move_to(WIDTH - 40, HEIGHT - 40)
with Children() as children:
    process = children.start([program], env={k: v for k, v in os.environ.items() if k != "QT_QPA_PLATFORM"})
    found = panel_geometry()
    if check(found is not None, "the panel is an X11 window, through Xwayland"):
        size = 225 * p.SCALE
        check(found[2:] == (size, size), "it is %d x %d pixels: %s x %s" % (size, size, *found[2:]))
        if mode == "scaled-early":
            # What a session starts once Xwayland is up, after the panel.
            children.start(["/usr/libexec/gsd-xsettings"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            check(wait_for(lambda: "192" in subprocess.run(["xrdb", "-query"], capture_output=True, timeout=30,
                                                             text=True).stdout, 30), "gsd-xsettings starts")
        # Mutter draws a new window a while after the X server has it: a
        # drag before that would grab the desktop.
        beneath = screenshot()(WIDTH - 40, HEIGHT // 2)
        check(wait_for_pixel(screenshot, *p.on_screen(found[:2], p.EDGE), p.panel_over(beneath), 30)
              and panel_at(screenshot, found[:2], beneath), "it is drawn where the X server has it")
        # The other window's point clear of the panel, and the drag, keep
        # away from the top bar and the notifications under it.
        if mode == "pointers":
            pointers(process, found[:2], devices)
            finish()
        panel_stays_above(process, *edge(found[:2]), pointer, screenshot,
                          lambda: (pointer.key(KEY_TAB), pointer.key(KEY_SPACE)),
                          drag=(400, 200), clear=(WIDTH - 80, HEIGHT - 100))

finish()
