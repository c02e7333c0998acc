#!/usr/bin/env python3
"""What one wake of the running clock costs its process, beside the bench's minimal
Xlib clock at the same size: system calls a wake (strace -c over an interval, a wake
being one wait on the X connection; failed calls apart) and instructions a pass
(callgrind, after a whole minute, counters zeroed at second 5 of a minute and dumped
at second 5 + N, so that no hand moves), and the code a pass runs: the distinct 64-byte
lines and 4 KB pages of instructions executed over the interval, all passes being
alike (what a wake brings back into the caches after a second's sleep), with the
program's own lines apart. Each program gets an Xvfb of its own.

Target: at most 5 system calls a wake.

Usage: bench/clock-wake.py [--build build] [--seconds 40] [--size 640x480] [--no-callgrind]
"""
import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile
import time

from minimal_clock import build_minimal_clock
from xvfb import start_xvfb, stop

TARGET = 5
SIZES = {  # window, its X screen, full screen
    "640x480": ("800x534", False),
    "1280x960": ("1600x1067", False),
    "1920x1080": ("1920x1080", True),
    "3840x2160": ("3840x2160", True),
}


def programs(opt, minimal):
    screen, full = SIZES[opt.size]
    geometry = screen if full else opt.size
    return {
        "horavant": ([os.path.join(opt.build, "horavant"), "--clock"] + (["--fullscreen"] if full else []),
                     "^Horavant$"),
        "minimal": ([minimal, "-geometry", geometry], "^minimal-clock$"),
    }


def started(args, name, screen, prefix=()):
    xvfb, display = start_xvfb(size=screen)
    env = {**os.environ, "DISPLAY": display, "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": "/dev/null"}
    prog = subprocess.Popen(list(prefix) + args, env=env, stderr=subprocess.DEVNULL)
    subprocess.run(["xdotool", "search", "--sync", "--name", name], env=env, stdout=subprocess.DEVNULL, check=True)
    return xvfb, prog


def system_calls(opt, args, name, screen):
    xvfb, prog = started(args, name, screen)
    out = tempfile.mktemp(prefix="hv-strace-")
    try:
        time.sleep(6)  # past the first pictures
        subprocess.run(["timeout", "-s", "INT", str(opt.seconds), "strace", "-f", "-c", "-o", out, "-p",
                        str(prog.pid)], stderr=subprocess.DEVNULL)
    finally:
        stop([xvfb, prog])
    calls = {}
    for line in open(out):
        w = line.split()
        if len(w) >= 5 and w[0][0].isdigit() and w[-1] != "total":
            errors = int(w[4]) if len(w) == 6 else 0
            calls[w[-1]] = (int(w[3]), errors)
    os.unlink(out)
    wakes = max(calls.get("ppoll", (0, 0))[0], 1)
    total = sum(c for c, _ in calls.values())
    failed = sum(e for _, e in calls.values())
    each = ", ".join(f"{k} {c / wakes:.2f}" + (f" ({e / wakes:.2f} failed)" if e else "")
                     for k, (c, e) in sorted(calls.items(), key=lambda kv: -kv[1][0]))
    return total / wakes, failed / wakes, each


def instructions(opt, args, name, screen):
    tmp = tempfile.mkdtemp(prefix="hv-callgrind-")
    out = os.path.join(tmp, "cg.out")
    xvfb, prog = started(args, name, screen,
                         ["valgrind", "--tool=callgrind", "--dump-instr=yes", f"--callgrind-out-file={out}"])
    try:
        time.sleep(70)  # a whole turn of the marker first: what the program keeps is then kept
        while time.localtime().tm_sec != 5:
            time.sleep(0.2)
        subprocess.run(["callgrind_control", "-z", str(prog.pid)], stdout=subprocess.DEVNULL, check=True)
        t0 = time.time()
        time.sleep(opt.seconds - 0.5)
        subprocess.run(["callgrind_control", "-d", str(prog.pid)], stdout=subprocess.DEVNULL, check=True)
        secs = time.time() - t0
    finally:
        stop([xvfb, prog])
    dumps = sorted(f for f in glob.glob(out + "*") if re.search(r"\.\d+$", f))
    total = 0
    for line in open(dumps[0]):
        if line.startswith(("summary:", "totals:")):
            total = int(line.split()[1])
            break
    return total / round(secs), code_touched(dumps[0], args[0])


def code_touched(dump, program):
    """Distinct instruction lines and pages in a callgrind dump made with --dump-instr=yes,
    and the lines of the program itself."""
    objects, ob, at, lines, pages, own = {}, None, 0, set(), set(), 0
    for line in open(dump):
        m = re.match(r"c?ob=\((\d+)\)(?: (.*))?", line)
        if m:
            if m.group(2):
                objects[m.group(1)] = m.group(2).strip()
            if line.startswith("ob="):
                ob = objects.get(m.group(1))
            continue
        if not line[:1].isdigit() and line[:1] not in "+-*":
            continue
        pos = line.split()[0]
        if pos != "*":
            step = pos.lstrip("+-")
            n = int(step, 16) if step.startswith("0x") else int(step)
            at = at + n if pos[0] == "+" else at - n if pos[0] == "-" else n
        if (ob, at >> 6) not in lines:
            lines.add((ob, at >> 6))
            own += ob is not None and os.path.realpath(ob) == os.path.realpath(program)
        pages.add((ob, at >> 12))
    return len(lines), len(pages), own


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--seconds", type=int, default=40)
    ap.add_argument("--size", default="640x480", choices=list(SIZES))
    ap.add_argument("--no-callgrind", action="store_true")
    opt = ap.parse_args()
    opt.seconds = min(opt.seconds, 50)
    minimal = build_minimal_clock(opt.build)
    screen = SIZES[opt.size][0]
    ok = True
    for who, (args, name) in programs(opt, minimal).items():
        per_wake, failed, each = system_calls(opt, args, name, screen)
        if who == "horavant":
            ok = per_wake <= TARGET
        line = f"{who:9} {opt.size}: {per_wake:.2f} system calls a wake ({failed:.2f} failed): {each}"
        if not opt.no_callgrind:
            count, (code_lines, code_pages, own) = instructions(opt, args, name, screen)
            line += (f"; {count / 1000:.1f} k instructions a pass, code run: {code_lines} lines of 64 bytes "
                     f"({code_lines * 64 / 1024:.1f} KB, {own} of them the program's own) in {code_pages} pages")
        print(line, flush=True)
    print(f"target: at most {TARGET} system calls a wake: {'ok' if ok else 'MISSED'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
