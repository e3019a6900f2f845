#!/usr/bin/python3
"""What a blind user hears: the program with the Orca screen reader.

    orca.py WATER_COUNTER

Runs inside a desktop of session.sh and a D-Bus session of its own
(dbus-run-session). Speech goes through speech-dispatcher to a file, one
utterance a line. The test starts the accessibility registry, then Orca with
empty settings, then the program; it types and clicks with xdotool and
checks what Orca said after each step, and at the end that nothing else was
said. Prints 'N passed, N failed'.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

import pyatspi

from harness import panel as p
from harness.checks import check, exit_status, finish, wait_for
from harness.children import Children
from harness.x11 import find_window, geometry, key_to, xdotool

program = sys.argv[1]
home = tempfile.mkdtemp(prefix="orca-test-")
spoken = os.path.join(home, "spoken.txt")
open(spoken, "w").close()


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


# speech-dispatcher's generic module runs a command for each utterance; this
# one appends the text to the file. No sound: libao's null driver.
config = os.path.join(home, ".config")
write(os.path.join(config, "speech-dispatcher", "speechd.conf"),
      'AudioOutputMethod "libao"\n'
      'AddModule "filelog" "sd_generic" "filelog.conf"\n'
      'DefaultModule filelog\n')
write(os.path.join(config, "speech-dispatcher", "modules", "filelog.conf"),
      'GenericExecuteSynth "printf \'%%s\\\\n\' \\"$DATA\\" >> %s"\n'
      # Orca 48 asks for the locale's language, "c" under the C locale of a
      # test: without an entry for it speech-dispatcher would turn the text
      # into Latin-1, the Chinese into question marks.
      'GenericLanguage "c" "c" "utf-8"\n'
      'GenericLanguage "en" "en" "utf-8"\n'
      'GenericLanguage "zh" "zh" "utf-8"\n'
      'AddVoice "en" "MALE1" "en"\n' % spoken)
write(os.path.join(home, ".libao"), "default_driver=null\n")
# A runtime folder of the test's own: speech-dispatcher's socket there is the
# test's, never the user's.
runtime = os.path.join(home, "runtime")
os.makedirs(runtime, mode=0o700)
environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=config, XDG_RUNTIME_DIR=runtime,
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"))


def utterances():
    with open(spoken, encoding="utf-8", errors="replace") as f:
        return [line.strip() for line in f if line.strip()]


heard = 0  # utterances already checked
orca48 = False  # set once Orca runs
orca_major = 0
KEY_ECHOES = {"tab", "space", "return", "insert"}


def step(what, action, expected):
    """Does an action and checks that Orca then says the expected lines,
    and nothing before them."""
    global heard
    action()

    # Orca 48 drops a key's echo now and then, when what the key does
    # interrupts it, and echoes the Insert of Insert+KP_Enter now and then:
    # there only what is said of the panel counts.
    if orca48:
        expected = [line for line in expected if line not in KEY_ECHOES]

    def fresh():
        return [line for line in utterances()[heard:] if not (orca48 and line in KEY_ECHOES)]

    wait_for(lambda: len(fresh()) >= len(expected))
    new = fresh()
    if check(new[:len(expected)] == expected, "%s: Orca says %s, expected %s" % (what, new, expected)):
        # Past the expected lines and the echoes among them.
        seen = 0
        for line in utterances()[heard:]:
            if seen == len(expected):
                break
            heard += 1
            seen += not (orca48 and line in KEY_ECHOES)
    else:
        heard = len(utterances())


# The accessibility bus and its registry come first, then Orca, then the
# program: a program that comes up before the registry is never listed.
check(wait_for(lambda: pyatspi.Registry.getDesktop(0).childCount >= 0),
      "the accessibility registry answers")
with Children() as children:
    # An Orca of the user's, outside the test (a stand-in named as Orca is
    # what Orca itself looks for): the test's Orca must leave it running.
    os.makedirs(os.path.join(home, "outside"))
    standin = os.path.join(home, "outside", "orca")
    shutil.copy("/bin/sleep", standin)
    outside = children.start([standin, "3600"])
    # Orca ends every other Orca of the user (with --replace) or refuses to
    # start beside one: the test's runs in a process namespace of its own,
    # where it sees no other, with speech-dispatcher, which it starts. Both
    # end with it.
    children.start(["unshare", "--pid", "--fork", "--mount-proc", "--kill-child",
                    "orca", "-u", os.path.join(home, "orca")], own_group=True, env=environment,
                   stdout=subprocess.DEVNULL, stderr=open(os.path.join(home, "orca.log"), "w"))
    # Orca 43 takes more than half a minute to speak on 2 busy cores.
    check(wait_for(lambda: "Screen reader on." in utterances(), 120),
          "Orca starts: %s" % utterances())
    heard = len(utterances())

    program_environment = dict(environment, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")

    def start():
        global process
        process = children.start([program], env=program_environment)

    # What Orca 43 (Debian 12) and Orca 48 (Debian 13) say, where they
    # differ. Orca 48 reads no description when the window comes, says
    # nothing of the first Tab's button, and calls a button a button.
    version = subprocess.run(["orca", "--version"], capture_output=True, text=True, timeout=30).stdout
    orca_major = int(re.search(r"(\d+)\.\d+", version).group(1))
    orca48 = orca_major >= 48

    # Orca 51 (Debian testing) calls the window by its name alone, says
    # a button's name without the full stop, and the first Tab's button
    # with the next key's answer, before it.
    def said(before_48, from_48, from_51=None):
        if orca_major >= 51 and from_51 is not None:
            return from_51
        return from_48 if orca48 else before_48

    # The window manager activates the new window; Orca reads its name, the
    # count, and its short description.
    step("at start", start, said(["今天第0杯水 frame.", "喝水杯数计数器。Tab 键选择按钮,空格键按下。"],
                                 ["今天第0杯水 frame"], ["今天第0杯水"]))

    # Every key goes to the panel, once it has the keyboard.
    window = find_window(pid=process.pid)

    def key(name):
        return lambda: key_to(window, name)

    step("Tab", key("Tab"), said(["tab", "加一杯 push button."], ["tab"]))
    step("Space on 加一杯", key("space"),
         said(["space", "今天第1杯水."], ["space", "今天第1杯水"], ["space", "加一杯 button", "今天第1杯水"]))
    step("Return on 加一杯", key("Return"), ["return", said("今天第2杯水.", "今天第2杯水")])
    step("Tab to 清零", key("Tab"), ["tab", said("清零 push button.", "清零 button.", "清零 button")])
    step("Space on 清零", key("space"), ["space", said("今天第0杯水.", "今天第0杯水")])
    # Orca's desktop layout: Insert+KP_Enter reads the window's title.
    step("read title", key("Insert+KP_Enter"), ["今天第0杯水"])

    corner = geometry(window)[:2]

    # A click is no new focus: only the new count, not the description.
    step("a click on ✚", lambda: xdotool("mousemove", *p.on_screen(corner, p.ADD), "click", "1"),
         [said("今天第1杯水.", "今天第1杯水")])
    # Keys rest after a click: Space presses nothing.
    step("Space after the click", key("space"), ["space"])
    step("read title again", key("Insert+KP_Enter"), ["今天第1杯水"])
    rest = [line for line in utterances()[heard:] if not (orca48 and line in KEY_ECHOES)]
    check(rest == [], "nothing else is said: %s" % rest)

    xdotool("mousemove", *p.on_screen(corner, p.CLOSE), "click", "1")
    status = exit_status(process)
    check(status == 0, "the quit button ends the program with status 0: %s" % status)
    check(outside.poll() is None, "an Orca outside the test is left running")

finish()
