#!/usr/bin/env python3
"""The window host's idle and once-a-second loops under Xvfb: horavant waiting for a
key at its title screen, and the probe's loop that prints and pauses 18 ticks (with
and without a tick tone every 5 s), each measured over the same interval (CPU of the
program and of its X server, wake-ups, peak resident memory, threads); then how late
pauses of one tick end, without a window and with one.

Usage: bench/sdl-idle.py [--build build] [--seconds 10]
"""
import argparse
import os
import subprocess
import time

from procstat import Pair
from xvfb import start_xvfb, stop


def measure(name, args, xvfb, env, seconds):
    proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL)
    try:
        time.sleep(1)  # past the start-up
        pair = Pair(name, proc, xvfb)
        pair.begin()
        time.sleep(seconds)
        r = pair.end()
    finally:
        stop([proc])
    program = r["CPU % (prog + X)"] - r["  of it X server %"]
    print(f"{name:<30} CPU {program:5.2f} %  X server {r['  of it X server %']:5.2f} %  "
          f"peak RSS {r['peak RSS MB']:6.1f} MB  threads {r['threads']}  wake-ups {r['voluntary cs/s']:5.1f}/s")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--seconds", type=float, default=10)
    o = ap.parse_args()
    probe = os.path.join(o.build, "tests", "hv_sdl_probe")
    xvfb, display = start_xvfb(size="1280x1024")
    env = {**os.environ, "DISPLAY": display, "SDL_AUDIODRIVER": "dummy"}
    try:
        measure("waiting for a key", [os.path.join(o.build, "horavant")], xvfb, env, o.seconds)
        measure("print, pause 18 ticks", [probe, "redraw"], xvfb, env, o.seconds)
        measure("the same, tick tone every 5 s", [probe, "redraw", "tick"], xvfb, env, o.seconds)
        for name, args in (("windowless", [probe, "pause"]), ("with window", [probe, "pause", "window"])):
            out = subprocess.run(args, env=env, stdout=subprocess.PIPE, text=True, check=True).stdout.strip()
            print(f"pauses of 1 tick, {name + ':':<13} {out}")
    finally:
        stop([xvfb])


if __name__ == "__main__":
    main()
