#!/usr/bin/python3
"""An ordinary Wayland window for the tests of a panel kept above: dark
green, and dark red once it has been clicked. Maximized, so that it lies
under the panel.

    python3 -m harness.gtkwindow
"""

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

css = Gtk.CssProvider()
css.load_from_data(b"window { background: #006400; } window.clicked { background: #8b0000; }")
Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), css,
                                         Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION)

window = Gtk.Window(title="helper")
window.set_default_size(600, 500)
window.add_events(Gdk.EventMask.BUTTON_PRESS_MASK)
window.connect("button-press-event",
               lambda widget, event: widget.get_style_context().add_class("clicked"))
window.connect("destroy", Gtk.main_quit)
window.maximize()
window.show_all()
Gtk.main()
