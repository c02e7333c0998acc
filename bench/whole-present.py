#!/usr/bin/env python3
"""What a whole present of a 3840x2160 window costs: horavant --clock in an Xvfb of
that size, its window resized again and again to two sizes in turn (each a new
canvas, drawn whole), CPU of the program and of its X server per resize, less what
the running clock costs over the same time. Repeats --runs times and prints medians.

Usage: bench/whole-present.py [--build build] [--resizes 20] [--runs 3] [--display N] [--size 3840x2160]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

from procstat import cpu_ns
from xvfb import start_xvfb, stop

GAP_S = 0.5  # past the redraw of each resize


def xdotool(display, *args):
    return subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": display}, stdout=subprocess.PIPE,
                          text=True, check=True).stdout


def cost(prog, xvfb, seconds, action):
    a = (cpu_ns(prog.pid), cpu_ns(xvfb.pid))
    start = time.monotonic()
    action()
    left = seconds - (time.monotonic() - start)
    if left > 0:
        time.sleep(left)
    return (cpu_ns(prog.pid) - a[0]) / 1e6, (cpu_ns(xvfb.pid) - a[1]) / 1e6


def run_once(opt):
    w, h = (int(v) for v in opt.size.split("x"))
    xvfb, display = start_xvfb(opt.display, size=opt.size)
    prog = None
    try:
        prog = subprocess.Popen([os.path.join(opt.build, "horavant"), "--clock"],
                                env={**os.environ, "DISPLAY": display, "SDL_AUDIODRIVER": "disk",
                                     "SDL_DISKAUDIOFILE": "/dev/null"})
        win = xdotool(display, "search", "--sync", "--name", "^Horavant$").split()[0]
        xdotool(display, "windowmove", win, "0", "0")
        time.sleep(2)
        span = opt.resizes * GAP_S
        idle = cost(prog, xvfb, span, lambda: None)

        def resizes():
            for i in range(opt.resizes):
                xdotool(display, "windowsize", win, str(w), str(h - i % 2))
                time.sleep(GAP_S)
        busy = cost(prog, xvfb, span, resizes)
        return tuple((b - i) / opt.resizes for b, i in zip(busy, idle))
    finally:
        stop([prog, xvfb])


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--resizes", type=int, default=20)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--display", type=int, help="X display number (default: the first free one)")
    ap.add_argument("--size", default="3840x2160")
    opt = ap.parse_args()
    runs = []
    for i in range(opt.runs):
        runs.append(run_once(opt))
        print(f"run {i + 1}: program {runs[-1][0]:.1f} ms, X server {runs[-1][1]:.1f} ms", file=sys.stderr)
    prog = statistics.median(r[0] for r in runs)
    x = statistics.median(r[1] for r in runs)
    print(f"whole present of {opt.size}, CPU per resize, medians of {opt.runs} runs: "
          f"program {prog:.1f} ms + X server {x:.1f} ms = {prog + x:.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
