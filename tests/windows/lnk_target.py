"""Prints the target path of a Windows shortcut (.lnk) file, as Explorer
starts it: LinkInfo's local base path and common path suffix."""

import struct
import sys


def target(data):
    (flags,) = struct.unpack_from("<I", data, 0x14)
    offset = 0x4C
    if flags & 0x1:  # HasLinkTargetIDList
        (size,) = struct.unpack_from("<H", data, offset)
        offset += 2 + size
    if not flags & 0x2:  # HasLinkInfo
        return None
    info = offset
    header_size, info_flags, _, base, _, suffix = struct.unpack_from("<6I", data, info + 4)
    if not info_flags & 0x1:  # VolumeIDAndLocalBasePath
        return None

    def ansi(at):
        return data[at:data.index(b"\0", at)].decode("mbcs" if sys.platform == "win32" else "latin-1")

    def unicode(at):
        end = at
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[at:end].decode("utf-16-le")

    if header_size >= 0x24:
        base_unicode, suffix_unicode = struct.unpack_from("<2I", data, info + 28)
        return unicode(info + base_unicode) + unicode(info + suffix_unicode)
    return ansi(info + base) + ansi(info + suffix)


with open(sys.argv[1], "rb") as f:
    print(target(f.read()) or "")
