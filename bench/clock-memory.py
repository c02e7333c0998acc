#!/usr/bin/env python3
"""The running clock's memory beside the minimal Xlib clock (bench/minimal-clock.c),
xclock and an SDL window alone (bench/sdl-window.c), all 640x480 windows, each on an
Xvfb of its own: resident and proportional memory (smaps_rollup), and for the clock
what makes up its resident memory, by what the pages belong to (smaps).

Goal: the clock (no sound option) at most xclock's resident memory.

Usage: bench/clock-memory.py [--build build] [--seconds 5]
"""
import argparse
import os
import re
import subprocess
import sys
import time

from minimal_clock import build_minimal_clock, build_sdl_window
from xvfb import start_xvfb, stop

# What a library is there for, by its file name.
GROUPS = [
    ("sound (libasound, PulseAudio and what it decodes with)",
     r"libasound|libpulse|libsndfile|libFLAC|libvorbis|libopus|libogg|libmpg123|libmp3lame|libsamplerate|"
     r"libasyncns"),
    ("Wayland and GPU buffers", r"libwayland|libdecor|libdrm|libgbm|libxkbcommon|libffi"),
    ("systemd and D-Bus (for PulseAudio, SDL, the session bus)",
     r"libsystemd|libdbus|libgcrypt|libgpg-error|liblz4|libzstd|liblzma|libcap|libbsd|libmd|libexpat"),
    ("X11 client libraries", r"libX|libxcb"),
    ("SDL", r"libSDL2"),
    ("C++ runtime and libm", r"libstdc\+\+|libgcc_s|libm\.so"),
    ("C library, loader, locale", r"libc\.so|ld-linux|/locale/|gconv|libpthread"),
    ("the program: its code, heap and stack", r"."),
]


def rollup(pid):
    out = {}
    for line in open(f"/proc/{pid}/smaps_rollup"):
        k, _, v = line.partition(":")
        if v.strip().endswith("kB"):
            out[k] = int(v.split()[0])
    return out


def by_group(pid):
    kb = {name: 0 for name, _ in GROUPS}
    name = ""
    for line in open(f"/proc/{pid}/smaps"):
        if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
            parts = line.split()
            name = parts[5] if len(parts) > 5 else "[anon]"
        elif line.startswith("Rss:"):
            for group, pattern in GROUPS:
                if re.search(pattern, name):
                    kb[group] += int(line.split()[1])
                    break
    return kb


def run(args, name, env_extra=None):
    xvfb, display = start_xvfb(size="800x534")
    env = {**os.environ, "DISPLAY": display, **(env_extra or {})}
    prog = subprocess.Popen(args, env=env, stderr=subprocess.DEVNULL)
    try:
        subprocess.run(["xdotool", "search", "--sync", "--name", name], env=env, stdout=subprocess.DEVNULL,
                       check=True)
        time.sleep(opt.seconds)
        return rollup(prog.pid), by_group(prog.pid)
    finally:
        stop([xvfb, prog])


def main():
    global opt
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--seconds", type=float, default=5)
    opt = ap.parse_args()
    programs = [
        ("horavant --clock", [os.path.join(opt.build, "horavant"), "--clock"], "^Horavant$"),
        ("minimal clock", [build_minimal_clock(opt.build), "-geometry", "640x480"], "^minimal-clock$"),
        ("xclock -update 1", ["xclock", "-update", "1", "-geometry", "640x480+0+0"], "^xclock$"),
        ("SDL window alone", [build_sdl_window(opt.build)], "^sdl-window$"),
    ]
    print(f"{'program, 640x480 window':24} {'RSS MB':>7} {'PSS MB':>7} {'anon MB':>8}")
    got = {}
    for label, args, name in programs:
        r, groups = run(args, name)
        got[label] = (r, groups)
        print(f"{label:24} {r['Rss'] / 1024:7.1f} {r['Pss'] / 1024:7.1f} {r['Anonymous'] / 1024:8.1f}")
    print("\nthe clock's resident memory by what it belongs to (MB), beside the SDL window alone:")
    ours, sdl = got["horavant --clock"][1], got["SDL window alone"][1]
    for group, _ in GROUPS:
        print(f"  {group:58} {ours[group] / 1024:5.2f}  {sdl[group] / 1024:5.2f}")
    rss, goal = got["horavant --clock"][0]["Rss"], got["xclock -update 1"][0]["Rss"]
    print(f"\ngoal: at most xclock's {goal / 1024:.1f} MB: {'ok' if rss <= goal else 'MISSED'} ({rss / 1024:.1f})")
    return 0 if rss <= goal else 1


if __name__ == "__main__":
    sys.exit(main())
