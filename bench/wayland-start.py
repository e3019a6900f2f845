#!/usr/bin/env python3
"""The first frame on a Wayland compositor, program against program.

Runs inside tests/wayland/wayland-session.sh (mode bench), which starts sway:
    wayland-session.sh WATER_COUNTER bench BENCH_WINDOW [RUNS]
The program, a bare 225 x 225 Qt window and the texts window (bench_window
--bare-window and --texts-window) are started in turn, RUNS times each
(default 15). A first frame is the first commit of a surface with a buffer
attached, as libwayland's own log of the client's requests shows it
(WAYLAND_DEBUG=client; its clock is the wall clock in microseconds, modulo
2^32); the program's CPU is read at that moment. Prints medians, ranges and
the program's ratios against the others. Asserts nothing.
"""
import os
import re
import statistics
import subprocess
import sys
import threading
import time

program, bench_window = sys.argv[1], sys.argv[3]
runs = int(sys.argv[4]) if len(sys.argv) > 4 else 15

# "[3712345.678]  -> wl_surface@20.commit()"; libwayland 1.23 also names the
# queue, "{Default Queue}", and writes "wl_surface#20".
REQUEST = re.compile(r"^\[\s*(\d+)\.(\d+)\]\s+(?:\{[^}]*\}\s+)?->\s+wl_surface[#@](\d+)\."
                     r"(attach|commit)\((.*)\)")


def cpu_ms(pid):
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e6


def first_frame(argv):
    start = time.time_ns() // 1000
    process = subprocess.Popen(argv, env=dict(os.environ, WAYLAND_DEBUG="client"),
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    attached = set()
    result = None
    # A program that never draws is stopped.
    timer = threading.Timer(20, process.kill)
    timer.start()
    try:
        for line in process.stderr:
            match = REQUEST.match(line)
            if not match:
                continue
            stamp = int(match[1]) * 1000 + int(match[2])
            surface, request, arguments = match[3], match[4], match[5]
            if request == "attach":
                if not arguments.startswith("nil"):
                    attached.add(surface)
                continue
            if surface in attached:
                elapsed = (stamp - start) % 2**32
                result = (elapsed / 1000, cpu_ms(process.pid))
                break
    finally:
        timer.cancel()
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    return result


subjects = [("water-counter", [program]),
            ("bare Qt window", [bench_window, "--bare-window"]),
            ("texts window", [bench_window, "--texts-window"])]
figures = {name: ([], []) for name, _ in subjects}
print(f"{runs} runs of each program, alternating", end="", flush=True)
for _ in range(runs):
    for name, argv in subjects:
        measured = first_frame(argv)
        if measured is None:
            sys.exit(f"wayland-start: {name} drew nothing")
        figures[name][0].append(measured[0])
        figures[name][1].append(measured[1])
        print(".", end="", flush=True)
print("\n")


def cell(values):
    return f"{statistics.median(values):.1f} ({min(values):.1f}-{max(values):.1f})"


rows = [("first frame on screen, ms", 0), ("CPU to the first frame, program, ms", 1)]
print(f"{'figure (median, range)':40}" + "".join(f" {name:>22}" for name, _ in subjects))
for title, index in rows:
    print(f"{title:40}" + "".join(f" {cell(figures[name][index]):>22}" for name, _ in subjects))
print(f"\n{'water-counter against':40}" + "".join(f" {name:>22}" for name, _ in subjects[1:]))
for title, index in rows:
    panel = statistics.median(figures["water-counter"][index])
    print(f"{title:40}" + "".join(
        f" {panel / statistics.median(figures[name][index]):>22.2f}" for name, _ in subjects[1:]))
