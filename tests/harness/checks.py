"""Checks that are counted and printed as Qt Test prints them, waiting for a
condition, and the one closing line 'N passed, N failed'."""

import os
import subprocess
import sys
import time

from harness import screen

_passes = 0
_failures = []
# Where a failing check leaves the screenshots it saw: the session's folder
# for evidence (harness/session.sh).
EVIDENCE = os.environ.get("HARNESS_EVIDENCE", "evidence")


def check(condition, what):
    """Counts and prints one check; returns the condition."""
    global _passes
    if condition:
        _passes += 1
        print("PASS   :", what, flush=True)
    else:
        _failures.append(what)
        print("FAIL!  :", what, flush=True)
        _keep_evidence()
    screen.looked_at.clear()
    return condition


def _keep_evidence():
    """The screenshots the failing check looked at, kept as PNG files; for
    the first few failures of a test, which tell the most."""
    if len(_failures) > 3:
        return
    os.makedirs(EVIDENCE, exist_ok=True)
    stamp = time.strftime("%Y%m%d-%H%M%S")
    for index, (kind, data) in enumerate(screen.looked_at):
        name = os.path.join(EVIDENCE, "%s-%s-%d-%d-%d.png" % (
            os.path.basename(sys.argv[0]).rsplit(".", 1)[0], stamp, os.getpid(), len(_failures), index))
        with open(name, "wb") as file:
            file.write(screen.png(kind, data))
        print("       the screen then: %s" % name, flush=True)


def wait_for(predicate, seconds=10, pause=lambda: time.sleep(0.05)):
    """The predicate's first true value within the time, else its last."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        pause()
    return predicate()


def exit_status(process, seconds=10):
    """The process's exit status once it ends, or None if it goes on."""
    try:
        return process.wait(seconds)
    except subprocess.TimeoutExpired:
        return None


def _fail_on_exception(kind, value, trace):
    """A driver that breaks off (a screenshot tool that failed, a compositor
    that went away) fails as a check does, with the closing line."""
    sys.__excepthook__(kind, value, trace)
    check(False, "the test ran to its end: %s: %s" % (kind.__name__, value))
    print("%d passed, %d failed" % (_passes, len(_failures)), flush=True)


sys.excepthook = _fail_on_exception


def finish():
    """Prints the closing line and ends with the status it stands for."""
    print("%d passed, %d failed" % (_passes, len(_failures)), flush=True)
    sys.exit(1 if _failures else 0)
