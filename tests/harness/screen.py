"""Pixels: colours over one another, screenshots as functions (x, y) ->
(r, g, b), and waiting for a pixel to show a colour."""

import struct
import time
import zlib

# The last screenshots a test looked at, as (kind, data): what a check that
# fails saw, kept as evidence (harness.checks).
looked_at = []


def looked(kind, data):
    """Remembers a screenshot taken: kind "ppm" (binary, 8 bits), "png", or
    "bgrx" with data (width, height, stride, pixels), 4 bytes a pixel."""
    if not looked_at or looked_at[-1] != (kind, data):
        looked_at.append((kind, data))
        del looked_at[:-2]


def png(kind, data):
    """A remembered screenshot as PNG."""
    if kind == "png":
        return data
    if kind == "bgrx":
        width, height, stride, pixels = data
        rows = bytearray()
        for y in range(height):
            source, row = pixels[y * stride:y * stride + width * 4], bytearray(width * 3)
            row[0::3], row[1::3], row[2::3] = source[2::4], source[1::4], source[0::4]
            rows += b"\0" + row
    else:
        _, width, height, _, pixels = data.split(maxsplit=4)
        width, height = int(width), int(height)
        rows = b"".join(b"\0" + pixels[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(name, body):
        return struct.pack(">I", len(body)) + name + body + struct.pack(">I", zlib.crc32(name + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))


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
    looked("ppm", data)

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
