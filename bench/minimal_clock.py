"""Builds the bench's own small programs (bench/minimal-clock.c, the minimal Xlib
clock; bench/sdl-window.c, an SDL window alone) into the build directory when
missing or older than their source; returns the path."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def build_bench_program(build, name, flags):
    source = os.path.join(HERE, name + ".c")
    out_dir = os.path.join(build, "bench")
    binary = os.path.join(out_dir, name)
    if os.path.exists(binary) and os.path.getmtime(binary) >= os.path.getmtime(source):
        return binary
    os.makedirs(out_dir, exist_ok=True)
    cc = os.environ.get("CC", "cc")
    r = subprocess.run([cc, "-O2", "-Wall", "-o", binary, source] + flags)
    if r.returncode != 0:
        sys.exit(f"cannot build {binary} (needs a C compiler and the libraries' headers)")
    return binary


def build_minimal_clock(build):
    return build_bench_program(build, "minimal-clock", ["-lX11", "-lm"])


def build_sdl_window(build):
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "sdl2"], stdout=subprocess.PIPE, text=True,
                           check=True).stdout.split()
    return build_bench_program(build, "sdl-window", flags)
