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
import time

root, reference = sys.argv[1], sys.argv[2]


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], capture_output=True, text=True).stdout.strip()


def place(process, x, y):
    """Moves the process's window to (x, y); returns the window."""
    deadline = time.monotonic() + 20
    window = ""
    while not window and time.monotonic() < deadline:
        window = xdotool("search", "--onlyvisible", "--pid", str(process.pid)).split("\n")[0]
        time.sleep(0.05)
    if not window:
        sys.exit("no window from %s" % process.args)
    xdotool("windowmove", "--sync", window, str(x), str(y))
    return window


def screenshot():
    data = subprocess.check_output(["import", "-window", "root", "-depth", "8", "ppm:-"])
    header = data.split(maxsplit=4)
    width, pixels = int(header[1]), header[4]
    return lambda x, y: tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3])


environment = dict(os.environ, XDG_RUNTIME_DIR="/tmp")
installed = subprocess.Popen(["chroot", root, "/usr/bin/water-counter"], env=environment)
# This build sees the fonts of the fresh root only, with its rules: fonts
# that this machine has besides would change what it draws.
fonts = tempfile.mkdtemp()
with open(os.path.join(fonts, "fonts.conf"), "w") as f:
    f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
            '<fontconfig><dir>%s/usr/share/fonts</dir><cachedir>%s/cache</cachedir>'
            '<include ignore_missing="yes">%s/etc/fonts/conf.d</include></fontconfig>\n'
            % (root, fonts, root))
built = subprocess.Popen([reference], env=dict(os.environ, FONTCONFIG_FILE=os.path.join(fonts, "fonts.conf")))
try:
    window = place(installed, 50, 50)
    place(built, 400, 50)
    time.sleep(1.5)
    shot = screenshot()

    def region(x0, y0, left, top, width, height):
        return [shot(x0 + x, y0 + y) for y in range(top, top + height) for x in range(left, left + width)]

    failures = []
    # The caption band and the cup, panel-relative.
    for name, (left, top, width, height) in {"caption": (30, 5, 140, 38),
                                             "cup": (80, 80, 55, 70)}.items():
        ours, theirs = region(50, 50, left, top, width, height), region(400, 50, left, top, width, height)
        differing = sum(1 for a, b in zip(ours, theirs) if max(abs(p - q) for p, q in zip(a, b)) > 8)
        print("%s: %d of %d pixels differ" % (name, differing, len(ours)))
        if differing > len(ours) // 100:
            failures.append(name)
    cup = region(50, 50, 80, 80, 55, 70)
    coloured = sum(1 for r, g, b in cup if abs(r - b) > 40)
    print("cup: %d coloured pixels" % coloured)
    if coloured < 100:
        failures.append("the cup in colour")
    # The window icon needs Qt's ICO reader, which the package's dependencies
    # must bring.
    icon = subprocess.run(["xprop", "-id", window, "_NET_WM_ICON"], capture_output=True, text=True).stdout
    print("window icon: %s" % ("46 x 46" if "Icon (46 x 46)" in icon else "none"))
    if "Icon (46 x 46)" not in icon:
        failures.append("the window icon")
    sys.exit(1 if failures else 0)
finally:
    for process in (installed, built):
        process.kill()
        process.wait()
    shutil.rmtree(fonts)
