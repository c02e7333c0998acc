"""Builds the bench's minimal Xlib clock (bench/minimal-clock.c) into the build
directory when it is missing or older than its source; returns its path."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def build_minimal_clock(build):
    source = os.path.join(HERE, "minimal-clock.c")
    out_dir = os.path.join(build, "bench")
    binary = os.path.join(out_dir, "minimal-clock")
    if os.path.exists(binary) and os.path.getmtime(binary) >= os.path.getmtime(source):
        return binary
    os.makedirs(out_dir, exist_ok=True)
    cc = os.environ.get("CC", "cc")
    r = subprocess.run([cc, "-O2", "-Wall", "-o", binary, source, "-lX11", "-lm"])
    if r.returncode != 0:
        sys.exit(f"cannot build {binary} (needs a C compiler and libX11's headers)")
    return binary
