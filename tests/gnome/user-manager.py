#!/usr/bin/python3
"""A stand-in for systemd's user manager on the session bus that knows every
unit, for gnome-session.sh.

GNOME Shell 43 starts ibus-daemon itself unless the user manager has an IBus
unit, and it does so by forking with a JavaScript function to run in the
child; now and then the child hangs in it, and the shell never finishes
starting. With the unit "there", the shell forks nothing."""

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACE = Gio.DBusNodeInfo.new_for_xml("""
<node><interface name="org.freedesktop.systemd1.Manager">
  <method name="GetUnit"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
</interface></node>""").interfaces[0]


def answer(connection, sender, path, interface, method, args, invocation):
    invocation.return_value(GLib.Variant("(o)", ("/org/freedesktop/systemd1/unit/known",)))


bus = Gio.bus_get_sync(Gio.BusType.SESSION)
bus.register_object("/org/freedesktop/systemd1", INTERFACE, answer)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.systemd1", Gio.BusNameOwnerFlags.NONE)
GLib.MainLoop().run()
