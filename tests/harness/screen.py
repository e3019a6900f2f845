"""Pixels: colours over one another, screenshots as functions (x, y) ->
(r, g, b), and waiting for a pixel to show a colour."""

import time


def over(top, alpha, beneath):
    """A colour at the given alpha over another."""
    return tuple(round((t * alpha + b * (255 - alpha)) / 255) for t, b in zip(top, beneath))


def near(actual, expected, tolerance=4):
    return actual is not None and all(abs(a - e) <= tolerance for a, e in zip(actual, expected))


def from_ppm(data):
    """A binary PPM (P6, 8 bits) as (x, y) -> (r, g, b)."""
    magic, width, height, maximum, pixels = data.split(maxsplit=4)
    if magic != b"P6" or maximum != b"255":
        raise ValueError("not an 8-bit binary PPM: %r" % data[:20])
    width, height = int(width), int(height)

    def at(x, y):
        if not (0 <= x < width and 0 <= y < height):
            return None
        i = (y * width + x) * 3
        return tuple(pixels[i:i + 3])

    return at


def wait_for_pixel(screenshot, x, y, colour, seconds=5):
    """Whether the pixel shows the colour within the time; says what it
    showed instead when it does not."""
    deadline = time.monotonic() + seconds
    while True:
        seen = screenshot()(x, y)
        if near(seen, colour):
            return True
        if time.monotonic() >= deadline:
            print("       (%d, %d) shows %s, not %s" % (x, y, seen, colour), flush=True)
            return False
        time.sleep(0.05)
