#!/usr/bin/env python3
"""Tones through SDL's disk audio driver: how long after the program's request the
first sample goes out (from the host's own log), and how long each tone lasts in
the rendered file against its length in ticks. Exits 1 when a target is missed.

Usage: bench/tone-bench.py [--build build] [--runs 5]
"""
import argparse
import os
import subprocess
import sys
import tempfile

RATE = 48000


def run(probe, program, tmp):
    path = os.path.join(tmp, program + ".raw")
    env = {**os.environ, "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": path, "SDL_VIDEODRIVER": "dummy"}
    out = subprocess.run([probe, program], env=env, stdout=subprocess.PIPE, text=True, check=True).stdout
    tones = []
    for line in out.splitlines():
        w = line.split()
        if w and w[0] == "tone":
            tones.append({"on_frame": float(w[1]), "off_frame": float(w[2]), "on_ns": int(w[4]),
                          "off_ns": int(w[5]), "sounded_ns": int(w[6])})
    raw = open(path, "rb").read()
    os.remove(path)
    samples = memoryview(raw).cast("h")
    return tones, samples


def runs_of_sound(samples):
    """[first, last] sample of each stretch of signal, gaps of silence between."""
    out, start, last = [], None, None
    for i, v in enumerate(samples):
        if v != 0:
            if start is None or i - last > 48:
                if start is not None:
                    out.append((start, last))
                start = i
            last = i
    if start is not None:
        out.append((start, last))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--runs", type=int, default=5)
    opt = ap.parse_args()
    probe = os.path.join(opt.build, "tests", "hv_sdl_probe")
    tmp = tempfile.mkdtemp(prefix="hv-tones-")
    opening, open_already, in_sweep, length_err = [], [], [], []
    for _ in range(opt.runs):
        for program in ("tone", "tones", "sweep"):
            tones, samples = run(probe, program, tmp)
            for i, t in enumerate(tones):
                delay = (t["sounded_ns"] - t["on_ns"]) / 1e6
                # The first tone of a run opens the device; the others find it open.
                (opening if i == 0 else in_sweep if program == "sweep" else open_already).append(delay)
            if program != "sweep":
                # Isolated tones: each stretch of signal in the file against its length in ticks.
                stretches = runs_of_sound(samples)
                if len(stretches) != len(tones):
                    sys.exit(f"{program}: {len(stretches)} stretches of sound for {len(tones)} tones")
                for (a, b), t in zip(stretches, tones):
                    length_err.append(abs((b - a + 1) / RATE * 1e3 - (t["off_ns"] - t["on_ns"]) / 1e6))
            else:
                # Back to back: each tone where the host placed it, and the whole
                # sweep in the file as long as the placed tones together.
                for t in tones:
                    length_err.append(abs((t["off_frame"] - t["on_frame"]) / RATE * 1e3 - (t["off_ns"] - t["on_ns"]) / 1e6))
                (a, b), = runs_of_sound(samples)
                length_err.append(abs((b - a + 1) - (tones[-1]["off_frame"] - tones[0]["on_frame"])) / RATE * 1e3)
    failed = []

    def line(name, values, limit):
        ok = max(values) <= limit
        if not ok:
            failed.append(name)
        print(f"{name:44} median {sorted(values)[len(values) // 2]:6.2f} ms  worst {max(values):6.2f} ms  "
              f"<= {limit} ms {'ok' if ok else 'MISSED'}  ({len(values)} tones)")

    line("request to first sample, device opened", opening, 60)
    line("request to first sample, device open", open_already, 30)
    # The disk driver plays slower than the clock (a 10 ms buffer every 10.3 ms or
    # so); back to back, the lag cannot be taken back without shortening tones.
    print(f"{'  within the chime sweep (disk driver lag)':44} median {sorted(in_sweep)[len(in_sweep) // 2]:6.2f} ms  "
          f"worst {max(in_sweep):6.2f} ms")
    line("tone length in the file against its ticks", length_err, 1)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
