#!/usr/bin/python3
"""Time from starting a program to its first top-level window being mapped.

Usage: window_time.py RUNS -- PROGRAM [ARGS...]
Watches the X root window for MapNotify (no polling), starts the program, and
prints one time in milliseconds per run; the program is ended after each run.
Environment variables are passed through (DISPLAY, XDG_*).
"""
import os
import signal
import subprocess
import sys
import time

from Xlib import X, display


def one_run(command):
    screen = display.Display()
    root = screen.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    screen.sync()
    started = time.monotonic()
    program = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mapped = None
    deadline = started + 30
    while mapped is None and time.monotonic() < deadline:
        if screen.pending_events() == 0:
            time.sleep(0.0005)
            continue
        event = screen.next_event()
        if event.type == X.MapNotify and not event.override:
            mapped = time.monotonic()
    program.send_signal(signal.SIGKILL)
    program.wait()
    screen.close()
    if mapped is None:
        raise SystemExit("no window was mapped")
    return (mapped - started) * 1000.0


def main():
    runs = int(sys.argv[1])
    command = sys.argv[sys.argv.index("--") + 1:]
    for _ in range(runs):
        print("%.1f" % one_run(command), flush=True)


if __name__ == "__main__":
    main()
