#!/usr/bin/env python3
"""The running clock's CPU beside xclock -update 1 at the same size, from a 640x480
window up to 3840x2160 full screen.

For each size, horavant --clock (options off) and xclock each get an Xvfb of their
own, started together, with the same window size (or both full screen), and are
measured over the same interval: CPU of the program plus its X server, which does
the drawing for xclock. Repeats --runs times and prints medians and the ratio.
Target: at most 0.25x at every size.

Usage: bench/clock-cpu.py [--build build] [--seconds 45] [--runs 3] [--sizes 640x480,...]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

from procstat import Pair
from xvfb import start_xvfb, stop

TARGET = 0.25

# A window size, the X screen whose default window it is (the largest 4:3 within
# 90 % of the screen), or a full screen of its own size.
SIZES = {
    "640x480": ("800x534", False),
    "1280x960": ("1600x1067", False),
    "1920x1080": ("1920x1080", True),
    "3840x2160": ("3840x2160", True),
}


def window_size(display, name):
    env = {**os.environ, "DISPLAY": display}
    win = subprocess.run(["xdotool", "search", "--sync", "--name", name], env=env, stdout=subprocess.PIPE,
                         text=True, check=True).stdout.split()[0]
    geometry = subprocess.run(["xdotool", "getwindowgeometry", win], env=env, stdout=subprocess.PIPE,
                              text=True, check=True).stdout
    return geometry.split("Geometry:")[-1].strip()


def run_once(opt, size):
    screen, full = SIZES[size]
    xa, da = start_xvfb(size=screen)
    xb, db = start_xvfb(size=screen)
    children = [xa, xb]
    try:
        args = [os.path.join(opt.build, "horavant"), "--clock"] + (["--fullscreen"] if full else [])
        horavant = subprocess.Popen(args, env={**os.environ, "DISPLAY": da, "SDL_AUDIODRIVER": "disk",
                                               "SDL_DISKAUDIOFILE": "/dev/null"})
        children.append(horavant)
        ours = window_size(da, "^Horavant$")
        geometry = screen + "+0+0" if full else ours
        xclock = subprocess.Popen(["xclock", "-update", "1", "-geometry", geometry],
                                  env={**os.environ, "DISPLAY": db}, stderr=subprocess.DEVNULL)
        children.append(xclock)
        window_size(db, "^xclock$")
        time.sleep(3)  # past both first frames
        a, b = Pair("horavant", horavant, xa), Pair("xclock", xclock, xb)
        a.begin()
        b.begin()
        time.sleep(opt.seconds)
        ra, rb = a.end(), b.end()
        return ours, ra["CPU % (prog + X)"], rb["CPU % (prog + X)"], ra["peak RSS MB"], ra["  of it X server %"], \
            rb["  of it X server %"]
    finally:
        stop(children)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--seconds", type=float, default=45)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--sizes", default=",".join(SIZES), help="of " + ", ".join(SIZES))
    opt = ap.parse_args()
    sizes = opt.sizes.split(",")
    for s in sizes:
        if s not in SIZES:
            sys.exit(f"clock-cpu.py: no size {s}; sizes: {', '.join(SIZES)}")
    print(f"clock, options off, {opt.seconds:g} s, medians of {opt.runs} runs; CPU % of program + X server")
    print(f"{'size':24} {'horavant':>9} {'xclock':>9} {'ratio':>7} {'RSS MB':>7}  target <= {TARGET}")
    missed = False
    for size in sizes:
        runs = []
        for i in range(opt.runs):
            runs.append(run_once(opt, size))
            r = runs[-1]
            print(f"{size} run {i + 1}: horavant {r[1]:.3f} (X {r[4]:.3f}), xclock {r[2]:.3f} (X {r[5]:.3f})",
                  file=sys.stderr)
        ours = statistics.median(r[1] for r in runs)
        theirs = statistics.median(r[2] for r in runs)
        ratio = statistics.median(r[1] / r[2] for r in runs if r[2] > 0)
        ok = ratio <= TARGET
        missed |= not ok
        what = f"{runs[0][0]}{' full screen' if SIZES[size][1] else ' window'}"
        print(f"{what:24} {ours:9.3f} {theirs:9.3f} {ratio:7.2f} {statistics.median(r[3] for r in runs):7.1f}"
              f"  {'ok' if ok else 'MISSED'}")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
