#!/usr/bin/env python3
"""The texts of the UI Automation notifications that a program raised under
Wine, one a line, in order, from its log under WINEDEBUG=+uiautomation:
    notifications.py LOG
Wine writes each text as debugstr_w does: printable ASCII as it is, other
characters as a backslash and four hexadecimal digits."""

import re
import sys

CALL = re.compile(r'UiaRaiseNotificationEvent \([^,]*, \d+, \d+, L"((?:[^"\\]|\\.)*)"')
ESCAPE = re.compile(r"\\([0-9a-fA-F]{4})")

with open(sys.argv[1], encoding="utf-8", errors="replace") as log:
    for line in log:
        call = CALL.search(line)
        if call:
            print(ESCAPE.sub(lambda code: chr(int(code.group(1), 16)), call.group(1)))
