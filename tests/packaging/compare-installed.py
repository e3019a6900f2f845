#!/usr/bin/python3
"""Starts the program installed in a fresh root and a build of this machine
side by side on the X desktop of session.sh, and checks that the installed
one draws the caption and the cup as this machine's does: glyphs, not
boxes, and the cup in colour; and that it has its window icon.

    compare-installed.py ROOT WATER_COUNTER
"""

import os
import shutil
import subprocess
import sys
import tempfile

from harness.checks import check, finish
from harness.children import Children
from harness import panel as p
from harness.checks import wait_for
from harness.screen import from_ppm, near
from harness.x11 import find_window, xdotool

root, reference = sys.argv[1], sys.argv[2]


def place(process, x, y):
    """Moves the process's window to (x, y); returns the window."""
    window = find_window(pid=process.pid)
    if not window:
        check(False, "a window from %s" % process.args)
        finish()
    xdotool("windowmove", "--sync", window, x, y)
    return window


def screenshot():
    return from_ppm(subprocess.check_output(["import", "-window", "root", "-depth", "8", "ppm:-"], timeout=30))


# This build sees the fonts of the fresh root only, with its rules: fonts
# that this machine has besides would change what it draws.
fonts = tempfile.mkdtemp()
with open(os.path.join(fonts, "fonts.conf"), "w") as f:
    f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
            '<fontconfig><dir>%s/usr/share/fonts</dir><cachedir>%s/cache</cachedir>'
            '<include ignore_missing="yes">%s/etc/fonts/conf.d</include></fontconfig>\n'
            % (root, fonts, root))
try:
    with Children() as children:
        installed = children.start(["chroot", root, "/usr/bin/water-counter"],
                                   env=dict(os.environ, XDG_RUNTIME_DIR="/tmp"))
        built = children.start([reference], env=dict(os.environ, FONTCONFIG_FILE=os.path.join(fonts, "fonts.conf")))
        window = place(installed, 50, 50)
        place(built, 400, 50)

        def both_drawn():
            shot = screenshot()
            return all(near(shot(x + p.EDGE[0], 50 + p.EDGE[1]), p.panel_over(p.DESKTOP)) for x in (50, 400)) and shot

        shot = wait_for(both_drawn, 30)
        if not check(bool(shot), "both panels are drawn where they were moved"):
            finish()

        def region(x0, y0, left, top, width, height):
            return [shot(x0 + x, y0 + y) for y in range(top, top + height) for x in range(left, left + width)]

        # The caption band and the cup, panel-relative.
        for name, (left, top, width, height) in {"caption": (30, 5, 140, 38),
                                                 "cup": (80, 80, 55, 70)}.items():
            ours, theirs = region(50, 50, left, top, width, height), region(400, 50, left, top, width, height)
            differing = sum(1 for a, b in zip(ours, theirs) if max(abs(p - q) for p, q in zip(a, b)) > 8)
            check(differing <= len(ours) // 100,
                  "the %s draws as this build's: %d of %d pixels differ" % (name, differing, len(ours)))
        coloured = sum(1 for r, g, b in region(50, 50, 80, 80, 55, 70) if abs(r - b) > 40)
        check(coloured >= 100, "the cup is in colour: %d coloured pixels" % coloured)
        # The window icon needs Qt's ICO reader, which the package's
        # dependencies must bring.
        icon = subprocess.run(["xprop", "-id", window, "_NET_WM_ICON"], capture_output=True, text=True,
                              timeout=30).stdout
        check("Icon (46 x 46)" in icon, "the window has its 46 x 46 icon")
finally:
    shutil.rmtree(fonts)

finish()
