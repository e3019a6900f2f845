"""KWin's input as the KDE tests drive and read it: its fake input
protocol, spoken on the Wayland socket directly, and where KWin has the
pointer, asked of a KWin script."""

import os
import struct
import time

import gi

from harness.wire import BUTTON_LEFT, WaylandClient

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402


class FakeInput(WaylandClient):
    """KWin's org_kde_kwin_fake_input: a pointer, a finger and keys. The
    pointer is a mouse (relative motion once placed) or gives absolute
    positions only, as a virtual machine's tablet or a remote desktop does;
    a finger touches, moves and lifts."""

    def __init__(self, probe=None, kind="mouse"):
        super().__init__()
        self.probe = probe  # a CursorProbe where KWin may hold the pointer
        self.kind = kind
        self.input = self.bind("org_kde_kwin_fake_input", 4)
        self.send(self.input, 0, self.string("water-counter test") + self.string("drives the panel"))
        self.roundtrip()
        self.at = None
        self.touching = False

    @staticmethod
    def fixed(x, y):
        return struct.pack("<ii", x * 256, y * 256)

    def move_to(self, x, y):
        if self.kind == "touch":
            if self.touching:
                self.send(self.input, 5, struct.pack("<I", 0) + self.fixed(x, y))  # touch_motion
                self.send(self.input, 8)  # touch_frame
        elif self.kind == "absolute" or self.at is None:
            self.send(self.input, 9, self.fixed(x, y))  # pointer_motion_absolute
        else:
            self.send(self.input, 1, self.fixed(x - self.at[0], y - self.at[1]))  # pointer_motion
        self.at = (x, y)

    def button(self, pressed):
        """After the moves sent before it, which go without waiting."""
        if self.kind == "touch":
            if pressed:
                self.send(self.input, 4, struct.pack("<I", 0) + self.fixed(*self.at))  # touch_down
            else:
                self.send(self.input, 6, struct.pack("<I", 0))  # touch_up
            self.send(self.input, 8)
            self.touching = pressed
        else:
            self.send(self.input, 2, struct.pack("<II", BUTTON_LEFT, 1 if pressed else 0))
        self.roundtrip()

    def cancel(self):
        """The finger's touch taken back, as KWin does when a gesture claims it."""
        self.send(self.input, 7)  # touch_cancel
        self.roundtrip()
        self.touching = False

    def click(self, x, y):
        """A click, or with a finger a tap."""
        self.move_to(x, y)
        self.button(True)
        self.button(False)

    def where(self):
        """Where the pointer really is, which relative moves then go from;
        None where KWin holds it nowhere (KWin 5.27 showed no edge barrier)."""
        if not self.probe or self.kind == "touch":
            return None
        self.roundtrip()
        self.at = self.probe.where()
        return self.at

    def key(self, code):
        for state in (1, 0):
            self.send(self.input, 10, struct.pack("<II", code, state))  # keyboard_key
        self.roundtrip()


class CursorProbe:
    """Where KWin has the pointer, asked of a KWin script that calls back
    over D-Bus. KWin holds the pointer at the border between outputs (its
    edge barrier) and at the layout's edges, so a pointer may be short of
    where the test sent it."""

    XML = ('<node><interface name="org.watercounter.Test"><method name="cursor">'
           '<arg type="s" direction="in"/></method></interface></node>')

    def __init__(self, work):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        self.answer = None
        interface = Gio.DBusNodeInfo.new_for_xml(self.XML).interfaces[0]
        self.bus.register_object("/org/watercounter/Test", interface, self.called, None, None)
        self.script = os.path.join(work, "cursor.js")
        with open(self.script, "w") as script:
            script.write('callDBus("%s", "/org/watercounter/Test", "org.watercounter.Test", "cursor", '
                         'workspace.cursorPos.x + " " + workspace.cursorPos.y);\n' % self.bus.get_unique_name())

    def called(self, connection, sender, path, interface, method, parameters, invocation):
        self.answer = tuple(round(float(v)) for v in parameters.unpack()[0].split())
        invocation.return_value(None)

    def scripting(self, path, interface, method, args, reply):
        return self.bus.call_sync("org.kde.KWin", path, interface, method, args, GLib.VariantType(reply),
                                  Gio.DBusCallFlags.NONE, 5000, None).unpack()

    def where(self):
        self.answer = None
        self.scripting("/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                       GLib.Variant("(s)", ("water-counter-cursor",)), "(b)")
        number = self.scripting("/Scripting", "org.kde.kwin.Scripting", "loadScript",
                                GLib.Variant("(ss)", (self.script, "water-counter-cursor")), "(i)")[0]
        self.scripting("/Scripting/Script%d" % number, "org.kde.kwin.Script", "run", None, "()")
        context = GLib.MainContext.default()
        deadline = time.monotonic() + 10
        while self.answer is None and time.monotonic() < deadline:
            context.iteration(False)
            time.sleep(0.005)
        if self.answer is None:
            raise RuntimeError("KWin's script told nothing of the pointer")
        return self.answer
