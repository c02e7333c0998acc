#!/usr/bin/env python3
"""The first frame after exec, horavant beside xclock, taken from the screen the
same way for both: the first look at the X screen that is no longer blank and is the
same at the next look (a frame drawn to its end). The screens are small by default (a
640x480 window on 800x534) so that a look takes a few milliseconds; the two programs start
one after the other, in turns, each on an Xvfb of its own. Prints medians and the
ratio. Target: at most 1.2x xclock's.

Run as root, both programs start as the user nobody with a home of their own, as a
desktop starts them (libX11 keeps its caches only for ordinary users); --as-root keeps
them root. The first start of horavant (its caches still empty) is reported apart.

Usage: bench/first-frame.py [--build build] [--rounds 11] [--screen 800x534] [--as-root]
"""
import argparse
import os
import pwd
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from screen_look import Screen, first_frame_ms
from xvfb import start_xvfb, stop

TARGET = 1.2
# A screen and its default window (the largest 4:3 within 90 % of it).
SCREENS = {"800x534": "640x480", "1600x1067": "1280x960", "1920x1200": "1440x1080"}


def run_to_first_frame(args, env, screen_size):
    xvfb, display = start_xvfb(size=screen_size)
    prog = None
    try:
        screen = Screen(display)
        blank = screen.look()
        screen.close()
        start = time.monotonic_ns()
        prog = subprocess.Popen(args, env={**env, "DISPLAY": display}, stderr=subprocess.DEVNULL)
        return first_frame_ms(display, start, blank)
    finally:
        stop([xvfb, prog])


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--rounds", type=int, default=11)
    ap.add_argument("--screen", default="800x534", choices=SCREENS,
                    help="the X screen (a look at a larger one takes longer, so the measure is coarser)")
    ap.add_argument("--as-root", action="store_true", help="start both programs as root")
    opt = ap.parse_args()
    window = SCREENS[opt.screen]
    prefix, home = [], None
    if os.geteuid() == 0 and not opt.as_root:
        user = pwd.getpwnam("nobody")
        home = tempfile.mkdtemp(prefix="first-frame-home-")
        os.chown(home, user.pw_uid, user.pw_gid)
        prefix = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups", "--"]
    user_env = {**os.environ, "HOME": home} if home else dict(os.environ)
    for v in ("XDG_CACHE_HOME", "XCOMPOSECACHE"):
        user_env.pop(v, None)
    ours_args = prefix + [os.path.abspath(os.path.join(opt.build, "horavant"))]
    ours_env = {**user_env, "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": "/dev/null"}
    theirs_args = prefix + ["xclock", "-update", "1", "-geometry", window]
    print(f"as {'nobody, home ' + home if home else 'the caller'}", file=sys.stderr)
    first = run_to_first_frame(ours_args, ours_env, opt.screen)
    print(f"first start of horavant (its caches empty): {first} ms", file=sys.stderr)
    ours, theirs = [], []
    for i in range(opt.rounds):
        pair = [(ours, ours_args, ours_env), (theirs, theirs_args, dict(os.environ))]
        for got, args, env in pair if i % 2 == 0 else reversed(pair):
            got.append(run_to_first_frame(args, env, opt.screen))
        print(f"round {i + 1}: horavant {ours[-1]} ms, xclock {theirs[-1]} ms", file=sys.stderr)
    ours = [v for v in ours if v is not None]
    theirs = [v for v in theirs if v is not None]
    if not ours or not theirs:
        print("no first frame on the screen")
        return 1
    a, b = statistics.median(ours), statistics.median(theirs)
    ratio = a / b
    print(f"first frame after exec, {window} window, medians of {opt.rounds} rounds: horavant {a:.1f} ms "
          f"(min {min(ours):.1f}), xclock {b:.1f} ms (min {min(theirs):.1f}), ratio {ratio:.2f} "
          f"(target <= {TARGET}: {'ok' if ratio <= TARGET else 'MISSED'})")
    if home:
        shutil.rmtree(home, ignore_errors=True)
    return 0 if ratio <= TARGET else 1


if __name__ == "__main__":
    sys.exit(main())
