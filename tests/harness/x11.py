"""The X server's view of the panel's window, through xdotool."""

import subprocess

from harness.checks import wait_for


def xdotool(*arguments):
    """xdotool's output, or "" when it fails."""
    try:
        found = subprocess.run(["xdotool", *map(str, arguments)], capture_output=True, text=True, timeout=20)
    except subprocess.TimeoutExpired:
        return ""
    return found.stdout.strip() if found.returncode == 0 else ""


def find_window(pid=None, classname=None, seconds=20):
    """The first visible window of a process or of a window class, or None.
    xdotool's search fails outright when a window goes away during it, so it
    is asked again until one is there."""
    what = ["--pid", pid] if pid is not None else ["--classname", classname]
    found = wait_for(lambda: xdotool("search", "--onlyvisible", *what).split("\n")[0], seconds)
    return found or None


def key_to(window, *keys, seconds=10):
    """Types the keys once the window has the keyboard; when it does not get
    it within the time, types nothing and says which window has it."""
    if wait_for(lambda: xdotool("getwindowfocus") == window, seconds):
        xdotool("key", *keys)
        return True
    holder = xdotool("getwindowfocus")
    print("       the keyboard is with window %s (%r), not with %s"
          % (holder or "none", xdotool("getwindowname", holder) if holder else "", window), flush=True)
    return False


def geometry(window):
    """(x, y, width, height) of a window, or None."""
    fields = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).split()
                  if "=" in line)
    if "X" not in fields:
        return None
    return tuple(int(fields[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
