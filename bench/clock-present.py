#!/usr/bin/env python3
"""What the running clock (options off) costs the window host in one Xvfb: screen
pixels presented per second (from the host's trace, HORAVANT_TRACE), presents per
second, and wake-ups per second (voluntary context switches of all its threads).

Targets: at most 600 pixels and 1.2 wake-ups a second.

Usage: bench/clock-present.py [--build build] [--seconds 30] [--display N] [--size WxH]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

from xvfb import start_xvfb, stop

CURTAIN_S = 10.4 + 1.0
NOTICE_S = 8.0 + 2.0


def switches(pid):
    n = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            for line in open(f"/proc/{pid}/task/{task}/status"):
                if line.startswith("voluntary_ctxt_switches"):
                    n += int(line.split()[1])
        except OSError:
            pass  # ended meanwhile
    return n


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--seconds", type=float, default=30)
    ap.add_argument("--display", type=int, help="X display number (default: the first free one)")
    ap.add_argument("--size", default="1280x1024", help="the X screen's size")
    opt = ap.parse_args()

    tmp = tempfile.mkdtemp(prefix="hv-clock-")
    trace = os.path.join(tmp, "trace")
    xvfb, display = start_xvfb(opt.display, opt.size)
    env = {**os.environ, "DISPLAY": display, "SDL_AUDIODRIVER": "dummy", "HORAVANT_TRACE": trace}
    children = [xvfb]
    try:
        prog = subprocess.Popen([os.path.join(opt.build, "horavant")], env=env)
        children.append(prog)
        win = subprocess.run(["xdotool", "search", "--sync", "--name", "^Horavant$"], env=env,
                             stdout=subprocess.PIPE, text=True, check=True).stdout.split()[0]
        key = lambda k: subprocess.run(["xdotool", "key", "--window", win, k], env=env, check=True)
        key("a")
        time.sleep(CURTAIN_S)
        key("F1")
        time.sleep(0.3)
        key("Return")
        time.sleep(NOTICE_S)
        cs0, t0 = switches(prog.pid), time.monotonic_ns()
        time.sleep(opt.seconds)
        cs1, t1 = switches(prog.pid), time.monotonic_ns()
    finally:
        stop(children)

    presents = pixels = 0
    for line in open(trace):
        w = line.split()
        if w[0] == "present" and t0 <= int(w[1]) <= t1:
            presents += 1
            pixels += int(w[2]) if len(w) > 2 else 0
    secs = (t1 - t0) / 1e9
    px, wk = pixels / secs, (cs1 - cs0) / secs
    print(f"clock, options off, {secs:.0f} s on {display} ({opt.size}):")
    print(f"  presents/s        {presents / secs:8.2f}")
    print(f"  pixels/s          {px:8.1f}   target <= 600 {'ok' if px <= 600 else 'MISSED'}")
    print(f"  wake-ups/s        {wk:8.2f}   target <= 1.2 {'ok' if wk <= 1.2 else 'MISSED'}")
    return 0 if px <= 600 and wk <= 1.2 else 1


if __name__ == "__main__":
    sys.exit(main())
