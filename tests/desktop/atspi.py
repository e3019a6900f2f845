#!/usr/bin/python3
"""What a screen reader gets from the panel, through AT-SPI.

    atspi.py WATER_COUNTER

Runs inside a desktop of session.sh and a D-Bus session of its own
(dbus-run-session). Starts the program, finds its window and three buttons
by role and name, presses the add button three times through the Action
interface and the clear button once, and checks that the window's name
reads the caption after each press and that a name-change event arrived
for each. Prints 'N passed, N failed'.
"""

import os
import sys

import pyatspi
from gi.repository import GLib

from harness.checks import check, exit_status, finish
from harness.checks import wait_for as wait
from harness.children import Children

program = sys.argv[1]


def pump(seconds):
    """Runs the GLib loop, so that events reach the listener."""
    loop = GLib.MainLoop()
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    loop.run()


def wait_for(predicate, seconds=10):
    """Waits with the GLib loop running, so that events arrive meanwhile."""
    return wait(predicate, seconds, lambda: pump(0.05))


def find_application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # an application that went away meanwhile
            continue
    return None


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


names_heard = []


def on_name_change(event):
    # Qt's bridge sends the object, not the new name, with the event; the
    # client's cached name is updated from the event as it arrives.
    if event.source is not None and event.source.getRole() == pyatspi.ROLE_FRAME \
            and event.source.name.startswith("今天第"):
        names_heard.append(event.source.name)


# The accessibility bus and its registry start on first use. A program that
# comes up before the registry does is never listed, so they start first.
check(wait_for(lambda: pyatspi.Registry.getDesktop(0).childCount >= 0),
      "the accessibility registry answers")
environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
with Children() as children:
    process = children.start([program], env=environment)
    app = wait_for(lambda: find_application(process.pid))
    check(app is not None, "the program is on the accessibility bus")
    if app is None:
        finish()

    window = wait_for(lambda: next((c for c in app if c is not None and c.childCount > 0), None))
    check(window is not None and window.name == "今天第0杯水"
          and window.getRole() == pyatspi.ROLE_FRAME,
          "the window is a frame named by the caption: %r" % (window and window.name))
    description = window.description if window else ""
    check("Tab" in description, "the window's description says how to use it: %r" % description)

    nodes = list(descendants(window))
    buttons = {n.name: n for n in nodes if n.getRole() == pyatspi.ROLE_PUSH_BUTTON}
    check(sorted(buttons) == sorted(["加一杯", "清零", "退出"]),
          "three buttons by role and name: %s" % sorted(buttons))
    announcing = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_STATUS_BAR, pyatspi.ROLE_NOTIFICATION)
    cup = [n.name for n in nodes if n.getRole() not in announcing]
    check(cup == ["水杯"], "besides the buttons and the announcements only the cup: %s" % cup)

    pyatspi.Registry.registerEventListener(on_name_change,
                                           "object:property-change:accessible-name")
    pump(0.2)

    def press(name):
        action = buttons[name].queryAction()
        index = [action.getName(i) for i in range(action.nActions)].index("Press")
        action.doAction(index)

    # Three presses with no pause between them: each one counts.
    for _ in range(3):
        press("加一杯")
    check(wait_for(lambda: window.name == "今天第3杯水"),
          "three quick presses read back as 今天第3杯水: %r" % window.name)
    check(wait_for(lambda: len(names_heard) >= 3) and names_heard[:3] ==
          ["今天第1杯水", "今天第2杯水", "今天第3杯水"],
          "a name-change event for each press: %s" % names_heard)

    press("清零")
    check(wait_for(lambda: window.name == "今天第0杯水"), "clear reads back as 今天第0杯水")
    check(wait_for(lambda: names_heard[-1:] == ["今天第0杯水"]),
          "an event for the clear: %s" % names_heard)

    press("退出")
    status = exit_status(process)
    check(status == 0, "the quit button ends the program with status 0: %s" % status)

finish()
