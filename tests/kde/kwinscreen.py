"""What KWin shows, for the KDE tests: its ScreenShot2 D-Bus interface, or,
for a KWin that offers none, the windows of an X server it draws its outputs
in; and its outputs, as kscreen-doctor tells them."""

import json
import os
import select
import subprocess
import time

import gi

from harness.checks import wait_for
from harness.screen import from_ppm, looked

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WIDTH, HEIGHT = 1280, 800
# Set where KWin runs in windows on an X server rather than on its virtual
# backend.
X11_DISPLAY = os.environ.get("KWIN_X11_DISPLAY")


def screenshots_offered():
    try:
        xml = Gio.bus_get_sync(Gio.BusType.SESSION).call_sync(
            "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.freedesktop.DBus.Introspectable", "Introspect",
            None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    except GLib.Error:
        return False
    return "org.kde.KWin.ScreenShot2" in xml


def outputs():
    """KWin's outputs in the order it made them: (name, x, y, width, height,
    enabled) in the layout's pixels."""
    # In process: the backend that kscreen-doctor otherwise starts on the bus
    # stays, and after KWin restarts it tells of the old KWin's outputs.
    found = json.loads(subprocess.check_output(["kscreen-doctor", "-j"], timeout=30,
                                               env=dict(os.environ, KSCREEN_BACKEND_INPROCESS="1")))["outputs"]
    return [(o["name"], o["pos"]["x"], o["pos"]["y"], o["size"]["width"], o["size"]["height"], o["enabled"])
            for o in sorted(found, key=lambda o: o["id"])]


def window_capture():
    """KWin 6 in windows of an X server of its own (see kwin-session.sh): each
    output's window, side by side so that none covers another, read back
    from the X server and put where the output lies in the layout."""
    env = dict(os.environ, DISPLAY=X11_DISPLAY)
    # The X server's own pointer stays below the windows: KWin takes a
    # pointer crossing into one of them for the user's.
    subprocess.run(["xdotool", "mousemove", "0", str(HEIGHT + 8)], env=env, check=True, timeout=30)
    tree = subprocess.check_output(["xwininfo", "-root", "-children"], env=env, text=True, timeout=30)
    windows = sorted(int(line.split()[0], 16) for line in tree.splitlines()
                     if '"KDE Wayland Compositor' in line)
    shots = []
    layout = outputs()
    # Every window is read, an output's switched off or not: after KWin
    # restarts, kscreen-doctor has told the one output there switched off
    # for a moment while KWin showed it, and no test reads an output after
    # switching it off.
    for index, (window, output) in enumerate(zip(windows, layout)):
        if ("+%d+0" % (index * WIDTH)) not in tree.split("%#x" % window, 1)[1].splitlines()[0]:
            subprocess.run(["xdotool", "windowmove", str(window), str(index * WIDTH), "0"], env=env, check=True,
                           timeout=30)
        ppm = subprocess.check_output(["import", "-window", str(window), "-depth", "8", "ppm:-"], env=env,
                                      timeout=30)
        shots.append((output, from_ppm(ppm)))

    def at(x, y):
        for (_, left, top, width, height, _), shot in shots:
            if left <= x < left + width and top <= y < top + height:
                return shot(x - left, y - top)
        if not told:
            print("       nothing shows (%d, %d): windows %s, outputs %s" % (x, y, [hex(w) for w in windows], layout),
                  flush=True)
            told.append(True)
        return None

    told = []

    return at


def screenshot():
    """The workspace as a function (x, y) -> (r, g, b). KWin sets its
    compositing up anew when outputs change, and offers no screenshots
    meanwhile: then this waits until it does again. A screenshot under way
    while an output goes KWin cancels, taking none: that one is taken
    again."""
    if X11_DISPLAY:
        return window_capture()
    try:
        return capture()
    except GLib.Error as error:
        if "ScreenShot2.Error.Cancelled" in str(error):
            return capture()
        if "UnknownObject" not in str(error) or not wait_for(screenshots_offered, 30):
            raise
        return capture()


def capture():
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
    # Bounded: KWin closes its end once it has written the picture.
    deadline = time.monotonic() + 30
    while select.select([read], [], [], max(0, deadline - time.monotonic()))[0]:
        chunk = os.read(read, 1 << 20)
        if not chunk:
            break
        data += chunk
    else:
        os.close(read)
        raise RuntimeError("KWin wrote no whole screenshot within 30 s")
    os.close(read)
    stride = info["stride"]
    looked("bgrx", (info["width"], info["height"], stride, data))

    def at(x, y):
        b, g, r = data[y * stride + x * 4:y * stride + x * 4 + 3]  # premultiplied ARGB32, opaque here
        return r, g, b

    return at
