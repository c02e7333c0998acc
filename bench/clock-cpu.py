#!/usr/bin/env python3
"""The running clock's CPU beside the bench's minimal Xlib clock and xclock -update 1
at the same size, from a 640x480 window up to 3840x2160 full screen.

For each size, horavant --clock (options off), bench/minimal-clock.c (built here) and
xclock each get an Xvfb of their own, all started together with the same window size
(or all full screen), and are measured over the same interval: CPU of the program
(all its threads) plus its X server, which does the drawing for xclock. Repeats
--runs times; prints medians, and the ratios' medians with their ranges.
Targets: horavant / minimal at most 1.25 at every size; horavant / xclock at most
0.25 from 1280x960 up.

With --base BUILD another build of horavant runs beside them, on an Xvfb of its own,
for a before and after measured over the same intervals.

Usage: bench/clock-cpu.py [--build build] [--seconds 45] [--runs 3] [--sizes 640x480,...]
                          [--cpus 8-11] [--base BUILD]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

from minimal_clock import build_minimal_clock
from procstat import Pair
from xvfb import start_xvfb, stop

TARGET_MINIMAL = 1.25
TARGET_XCLOCK = 0.25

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


def run_once(opt, minimal, size):
    screen, full = SIZES[size]
    pin = ["taskset", "-c", opt.cpus] if opt.cpus else []
    servers = [start_xvfb(size=screen) for _ in range(4 if opt.base else 3)]
    children = [x for x, _ in servers]
    (xa, da), (xb, db), (xc, dc) = servers[:3]
    if opt.cpus:
        for x in children:
            subprocess.run(["taskset", "-a", "-p", "-c", opt.cpus, str(x.pid)], stdout=subprocess.DEVNULL, check=True)
    try:
        args = pin + [os.path.join(opt.build, "horavant"), "--clock"] + (["--fullscreen"] if full else [])
        horavant = subprocess.Popen(args, env={**os.environ, "DISPLAY": da, "SDL_AUDIODRIVER": "disk",
                                               "SDL_DISKAUDIOFILE": "/dev/null"})
        children.append(horavant)
        ours = window_size(da, "^Horavant$")
        geometry = screen if full else ours
        least = subprocess.Popen(pin + [minimal, "-geometry", geometry], env={**os.environ, "DISPLAY": db})
        children.append(least)
        xclock = subprocess.Popen(pin + ["xclock", "-update", "1", "-geometry", geometry + "+0+0"],
                                  env={**os.environ, "DISPLAY": dc}, stderr=subprocess.DEVNULL)
        children.append(xclock)
        window_size(db, "^minimal-clock$")
        window_size(dc, "^xclock$")
        pairs = [Pair("horavant", horavant, xa), Pair("minimal", least, xb), Pair("xclock", xclock, xc)]
        if opt.base:
            xd, dd = servers[3]
            base = subprocess.Popen(pin + [os.path.join(opt.base, "horavant")] + args[len(pin) + 1:],
                                    env={**os.environ, "DISPLAY": dd, "SDL_AUDIODRIVER": "disk",
                                         "SDL_DISKAUDIOFILE": "/dev/null"})
            children.append(base)
            window_size(dd, "^Horavant$")
            pairs.append(Pair("base", base, xd))
        time.sleep(3)  # past every first frame
        for p in pairs:
            p.begin()
        time.sleep(opt.seconds)
        got = [p.end() for p in pairs]
        return {"window": ours, "cpu": [g["CPU % (prog + X)"] for g in got],
                "x": [g["  of it X server %"] for g in got], "rss": [g["peak RSS MB"] for g in got]}
    finally:
        stop(children)


def spread(values):
    return f"{statistics.median(values):.2f} ({min(values):.2f}-{max(values):.2f})"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--seconds", type=float, default=45)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--sizes", default=",".join(SIZES), help="of " + ", ".join(SIZES))
    ap.add_argument("--cpus", help="run the programs and their X servers on these processors (taskset's list)")
    ap.add_argument("--base", help="another build directory whose horavant runs beside, for a before and after")
    opt = ap.parse_args()
    sizes = opt.sizes.split(",")
    for s in sizes:
        if s not in SIZES:
            sys.exit(f"clock-cpu.py: no size {s}; sizes: {', '.join(SIZES)}")
    minimal = build_minimal_clock(opt.build)
    print(f"clock, options off, {opt.seconds:g} s, {opt.runs} runs; CPU % of program + X server (medians), "
          f"ratios: median (range)")
    print(f"{'size':24} {'horavant':>9} {'minimal':>9} {'xclock':>9} {'/ minimal':>17} {'/ xclock':>17} "
          f"{'RSS MB h/m/x':>15}  targets <= {TARGET_MINIMAL} / <= {TARGET_XCLOCK}")
    missed = False
    for size in sizes:
        runs = []
        for i in range(opt.runs):
            runs.append(run_once(opt, minimal, size))
            c, x = runs[-1]["cpu"], runs[-1]["x"]
            print(f"{size} run {i + 1}: horavant {c[0]:.4f} (X {x[0]:.4f}), minimal {c[1]:.4f} (X {x[1]:.4f}), "
                  f"xclock {c[2]:.4f} (X {x[2]:.4f})" + (f", base {c[3]:.4f} (X {x[3]:.4f})" if opt.base else ""),
                  file=sys.stderr, flush=True)
        med = [statistics.median(r["cpu"][k] for r in runs) for k in range(3)]
        to_min = [r["cpu"][0] / r["cpu"][1] for r in runs if r["cpu"][1] > 0]
        to_x = [r["cpu"][0] / r["cpu"][2] for r in runs if r["cpu"][2] > 0]
        rss = [statistics.median(r["rss"][k] for r in runs) for k in range(3)]
        ok_min = statistics.median(to_min) <= TARGET_MINIMAL
        ok_x = size == "640x480" or statistics.median(to_x) <= TARGET_XCLOCK
        missed |= not (ok_min and ok_x)
        what = f"{runs[0]['window']}{' full screen' if SIZES[size][1] else ' window'}"
        print(f"{what:24} {med[0]:9.4f} {med[1]:9.4f} {med[2]:9.4f} {spread(to_min):>17} {spread(to_x):>17} "
              f"{rss[0]:5.1f}/{rss[1]:.1f}/{rss[2]:.1f}  {'ok' if ok_min and ok_x else 'MISSED'}", flush=True)
        if opt.base:
            base_min = [r["cpu"][3] / r["cpu"][1] for r in runs if r["cpu"][1] > 0]
            print(f"{'  base build':24} {statistics.median(r['cpu'][3] for r in runs):9.4f} {'':19} "
                  f"{spread(base_min):>17}", flush=True)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
