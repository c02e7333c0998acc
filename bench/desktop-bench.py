#!/usr/bin/env python3
"""Horavant beside xclock -update 1, each on its own Xvfb, measured in the same run.

Drives build/horavant with xdotool through its phases (title wait, menu idle, menu
with the pointer moving, clock, clock with tick and digital time) and measures each
over the same interval as xclock: CPU (program plus its X server, which does the
drawing for xclock), context switches, peak resident memory and threads. xclock
gets the same window size as horavant's window. The first frame of each is taken
from the screen, the same way for both: the first picture of the X screen that is
no longer blank and stays as it is for the next look. With the host's trace
(HORAVANT_TRACE) it also measures the clock's pass lengths. Runs everything --runs
times and prints the medians with the ratio; exits 1 when a target is missed.

Usage: bench/desktop-bench.py [--build build] [--seconds 30] [--runs 3] [--audio disk]
                              [--displays A,B]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from procstat import Pair
from screen_look import Screen, first_frame_ms
from xvfb import start_xvfb, stop

TICK_NS = 65536e9 / 1193180
CURTAIN_S = 10.4 + 1.0
NOTICE_S = 8.0 + 2.0


def screen_hash(display):
    screen = Screen(display)
    try:
        return screen.look()
    finally:
        screen.close()


def xdo(display, *args):
    subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": display}, check=True,
                   stdout=subprocess.PIPE)


def keys(display, *names):
    for k in names:
        xdo(display, "key", k)
        time.sleep(0.3)  # one menu step at a time, as a person types


class Pointer(threading.Thread):
    """Moves the pointer across the screen every 50 ms until stopped."""

    def __init__(self, display):
        super().__init__(daemon=True)
        self.display, self.stop = display, threading.Event()

    def run(self):
        i = 0
        while not self.stop.is_set():
            x = (i * 37) % 1920
            y = (i * 23) % 1200
            xdo(self.display, "mousemove", str(x), str(y))
            i += 1
            self.stop.wait(0.05)


def read_trace(path):
    events = []
    try:
        for line in open(path):
            w = line.split()
            if len(w) >= 2:
                events.append((w[0], int(w[1])))
    except OSError:
        pass
    return events


def passes(events, t0, t1):
    """Pass lengths in ticks: from one present after the marker is drawn to the next.
    The present just before a tone starts belongs to the tone, not to a pass."""
    marks, tones = [], []
    for i, (kind, ns) in enumerate(events):
        if not t0 <= ns <= t1:
            continue
        if kind == "tone-on":
            tones.append(ns)
        if kind == "present":
            nxt = events[i + 1] if i + 1 < len(events) else None
            if nxt and nxt[0] == "tone-on" and nxt[1] - ns < 5_000_000:
                continue
            marks.append(ns)
    plain, toned, short = [], [], 0
    for a, b in zip(marks, marks[1:]):
        ticks = (b - a) / TICK_NS
        if ticks < 2:
            short += 1  # seconds 0: no pause, the hands are drawn at once
        elif any(a < t < b for t in tones):
            toned.append(ticks)
        else:
            plain.append(ticks)
    return plain, toned, short


def run_once(opt, tmp, run):
    """One run of all phases; returns the phases' figures, the trace, the window size
    and both first frames."""
    trace = os.path.join(tmp, f"trace-{run}")
    da_n, db_n = (opt.displays.split(",") + [None, None])[:2] if opt.displays else (None, None)
    xa, da = start_xvfb(da_n)
    xb, db = start_xvfb(db_n)
    children = [xa, xb]
    results = []
    try:
        env = {**os.environ, "DISPLAY": da, "SDL_AUDIODRIVER": opt.audio, "SDL_DISKAUDIOFILE": "/dev/null"}
        if not opt.no_trace:
            env["HORAVANT_TRACE"] = trace
        # Each started alone, so that its start is timed alone.
        blank = screen_hash(da)
        t_exec = time.monotonic_ns()
        horavant = subprocess.Popen([os.path.join(opt.build, "horavant")], env=env)
        children.append(horavant)
        ours_first = first_frame_ms(da, t_exec, blank)
        win = subprocess.run(["xdotool", "search", "--sync", "--name", "^Horavant$"], env=env,
                             stdout=subprocess.PIPE, text=True, check=True).stdout.split()[0]
        xdo(da, "windowfocus", "--sync", win)
        size = subprocess.run(["xdotool", "getwindowgeometry", win], env=env, stdout=subprocess.PIPE,
                              text=True).stdout.split("Geometry:")[-1].strip()
        blank = screen_hash(db)
        t_exec = time.monotonic_ns()
        xclock = subprocess.Popen(["xclock", "-update", "1", "-geometry", size],
                                  env={**os.environ, "DISPLAY": db}, stderr=subprocess.DEVNULL)
        children.append(xclock)
        theirs_first = first_frame_ms(db, t_exec, blank)
        ours, theirs = Pair("horavant", horavant, xa), Pair("xclock", xclock, xb)

        def phase(name):
            time.sleep(1)  # past the last key's redraw
            ours.begin()
            theirs.begin()
            t0 = time.monotonic_ns()
            time.sleep(opt.seconds)
            t1 = time.monotonic_ns()
            results.append((name, ours.end(), theirs.end(), t0, t1))
            print(f"run {run + 1}: measured {name}", file=sys.stderr)

        phase("title wait")
        keys(da, "a")
        time.sleep(CURTAIN_S)
        phase("menu idle")
        pointer = Pointer(da)
        pointer.start()
        phase("menu, pointer moving")
        pointer.stop.set()
        pointer.join()
        # Off the bar and the lists: a pointer resting on them takes part in the menu.
        xdo(da, "mousemove", "640", "900")
        keys(da, "F1", "Return")
        time.sleep(NOTICE_S)
        phase("clock, options off")
        keys(da, "a")  # restarts at the title
        time.sleep(2)
        keys(da, "a")
        time.sleep(CURTAIN_S)
        keys(da, "F1", "Right", "Right", "Return")
        keys(da, "F1", "Right", "Down", "Return")
        keys(da, "F1", "Return")
        time.sleep(NOTICE_S)
        phase("clock, tick + digital")
    finally:
        stop(children)
    return results, read_trace(trace), size, ours_first, theirs_first


def median_of(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--seconds", type=float, default=30, help="measuring time per phase")
    ap.add_argument("--runs", type=int, default=3, help="runs of all phases; medians are shown")
    ap.add_argument("--displays", help="X display numbers for horavant and xclock, e.g. 91,92 "
                    "(default: the first free ones)")
    ap.add_argument("--audio", default="disk", help="SDL_AUDIODRIVER for horavant (disk writes to /dev/null)")
    ap.add_argument("--no-trace", action="store_true", help="run without the host's trace")
    opt = ap.parse_args()
    if opt.seconds < 30:
        print("note: phases shorter than 30 s", file=sys.stderr)

    tmp = tempfile.mkdtemp(prefix="hv-bench-")
    runs = [run_once(opt, tmp, i) for i in range(opt.runs)]
    size = runs[0][2]
    first_ours = median_of([r[3] for r in runs])
    first_theirs = median_of([r[4] for r in runs])

    failed = []

    def target(ok, what):
        if not ok:
            failed.append(what)
        return "ok" if ok else "MISSED"

    print(f"window {size} on both sides, {opt.seconds:g} s per phase, medians of {opt.runs} runs, "
          f"horavant audio driver {opt.audio}")
    print(f"{'phase / figure':32} {'horavant':>10} {'xclock':>10} {'ratio':>7}  target")
    for k, (name, *_rest) in enumerate(runs[0][0]):
        print(f"-- {name}")
        clock = name.startswith("clock")
        idle = name in ("title wait", "menu idle")
        a = {key: median_of([r[0][k][1][key] for r in runs]) for key in runs[0][0][k][1]}
        b = {key: median_of([r[0][k][2][key] for r in runs]) for key in runs[0][0][k][2]}
        for key in a:
            ratio = a[key] / b[key] if b[key] else float("inf") if a[key] else 1.0
            verdict = ""
            if key == "CPU % (prog + X)":
                if idle:
                    verdict = "<= 0.05 % " + target(a[key] <= 0.05, f"{name}: CPU")
                if clock:
                    verdict = "<= 1.5 x xclock, <= 0.3 % " + target(
                        a[key] <= 1.5 * b[key] and a[key] <= 0.3, f"{name}: CPU")
            if key == "voluntary cs/s":
                cs = a[key] + a["involuntary cs/s"]
                if idle:
                    verdict = f"all {cs:.1f}/s <= 3 " + target(cs <= 3, f"{name}: wake-ups")
                if clock:
                    verdict = f"all {cs:.1f}/s <= 25 " + target(cs <= 25, f"{name}: context switches")
            if key == "peak RSS MB":
                verdict = "<= 20 MB " + target(a[key] <= 20, f"{name}: memory")
            fmt = "{:10.0f}" if key == "threads" else "{:10.3f}"
            print(f"   {key:29} {fmt.format(a[key])} {fmt.format(b[key])} {ratio:7.2f}  {verdict}")
        if clock and not opt.no_trace:
            plain, toned, short = [], [], 0
            for results, events, *_ in runs:
                _, _, _, t0, t1 = results[k]
                p, t, sh = passes(events, t0, t1)
                plain += p
                toned += t
                short += sh
            tone = "tick" in name
            # Counted in boundaries: the spread is the wake-up and drawing time.
            ok = bool(plain) and all(round(t) == 19 for t in plain) and \
                all(round(t) == 20 for t in toned) and (bool(toned) or not tone or opt.seconds < 15)
            span = lambda v: f"{min(v):.3f}-{max(v):.3f}" if v else "none"
            print(f"   passes: {len(plain)} of {span(plain)} ticks (median "
                  f"{statistics.median(plain) * TICK_NS / 1e9 if plain else 0:.4f} s), "
                  f"{len(toned)} with the tick tone of {span(toned)} ticks, {short} at seconds 0  "
                  f"19 (20) ticks {target(ok, name + ': pass length')}")
    if first_ours is not None and first_theirs is not None:
        print(f"first frame after exec, from the screen: horavant {first_ours:.1f} ms, xclock "
              f"{first_theirs:.1f} ms, ratio {first_ours / first_theirs:.2f}  <= 100 ms "
              f"{target(first_ours <= 100, 'first frame')}")
    else:
        failed.append("no first frame on the screen")
    if failed:
        print("missed: " + "; ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
