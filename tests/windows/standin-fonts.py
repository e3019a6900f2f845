#!/usr/bin/env python3
"""Installs into a Wine prefix the fonts of a Chinese Windows desktop that the
panel asks for, as stand-ins made from this machine's fonts, and the colour
emoji font as it is:
    standin-fonts.py FONTS_FOLDER REGISTRY_FILE
writes the font files into FONTS_FOLDER (the prefix's C:\\windows\\Fonts) and
REGISTRY_FILE, to be imported with `wine regedit`, with their entries under
the Fonts key, as installing a font on Windows writes them: DirectWrite, Qt's
font engine, sees no font without its entry.

SimHei ("黑体") and Microsoft YaHei ("微软雅黑") are WenQuanYi Zen Hei named
as Windows names them, in English and in Simplified Chinese."""

import shutil
import sys
from pathlib import Path

from fontTools.ttLib import TTCollection

WENQUANYI = Path("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc")
EMOJI = Path("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf")
STANDINS = [
    # file, English family, Chinese family, PostScript name
    ("simhei.ttf", "SimHei", "黑体", "SimHei"),
    ("msyh.ttf", "Microsoft YaHei", "微软雅黑", "MicrosoftYaHei"),
]
FAMILY, SUBFAMILY, UNIQUE, FULL, POSTSCRIPT = 1, 2, 3, 4, 6
TYPOGRAPHIC_FAMILY, TYPOGRAPHIC_SUBFAMILY = 16, 17
ENGLISH, CHINESE = 0x409, 0x804


def standin(target, english, chinese, postscript):
    font = TTCollection(str(WENQUANYI)).fonts[0]
    names = font["name"]
    names.names = [n for n in names.names
                   if n.nameID not in (FAMILY, SUBFAMILY, UNIQUE, FULL, POSTSCRIPT,
                                       TYPOGRAPHIC_FAMILY, TYPOGRAPHIC_SUBFAMILY)]
    for language, family in ((ENGLISH, english), (CHINESE, chinese)):
        names.setName(family, FAMILY, 3, 1, language)
        names.setName("Regular", SUBFAMILY, 3, 1, language)
        names.setName(family, FULL, 3, 1, language)
    names.setName(english, UNIQUE, 3, 1, ENGLISH)
    names.setName(postscript, POSTSCRIPT, 3, 1, ENGLISH)
    font.save(str(target))


def main():
    fonts, registry = Path(sys.argv[1]), Path(sys.argv[2])
    fonts.mkdir(parents=True, exist_ok=True)
    entries = {}
    for file, english, chinese, postscript in STANDINS:
        standin(fonts / file, english, chinese, postscript)
        entries[f"{english} (TrueType)"] = file
    if EMOJI.exists():
        shutil.copy(EMOJI, fonts / EMOJI.name)
        entries["Noto Color Emoji (TrueType)"] = EMOJI.name
    lines = ["REGEDIT4", "",
             r"[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\Fonts]"]
    lines += [f'"{name}"="{file}"' for name, file in entries.items()]
    # regedit reads a REGEDIT4 file in the ANSI code page: UTF-16 with the
    # version 5 header keeps any name whole.
    text = "\r\n".join(["Windows Registry Editor Version 5.00"] + lines[1:]) + "\r\n"
    registry.write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))


if __name__ == "__main__":
    main()
