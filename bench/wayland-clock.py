#!/usr/bin/env python3
"""The running clock on Wayland beside the same clock on X11, at the same size.

horavant --clock on a headless sway (pixman renderer, one 1280x960 output, which the
window fills; sway runs as the user nobody when this runs as root) and on an Xvfb
whose default window is 1280x960, started together and measured over the same
interval: CPU of the program plus its compositor or X server, the program's wake-ups
a second (voluntary context switches of all its threads), threads, resident memory
now and at its peak. Both servers are measured alone first (--idle-seconds): headless
sway's output keeps its frame timer running without any client, which is reported
apart, with what the clock adds to it. Repeats --runs times and prints medians with
their ranges.
Goals: Wayland / X11 CPU at most 2, Wayland wake-ups at most 1.2 a second, RSS at
most 20 MB. --wayland-build measures another build's program on Wayland (an older
one, for before and after).

Usage: bench/wayland-clock.py [--build build] [--wayland-build DIR] [--seconds 45] [--runs 3]
                              [--idle-seconds 30]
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

from procstat import Pair, cpu_ns
from xvfb import start_xvfb, stop

GOALS = {"ratio": 2.0, "wakes": 1.2, "rss": 20.0}


def start_sway():
    """Headless sway as the tests start it; returns the process, its environment and its folder."""
    runtime = tempfile.mkdtemp(prefix="hv-bench-wl-")
    config = os.path.join(runtime, "sway.config")
    with open(config, "w") as f:
        f.write("xwayland disable\noutput HEADLESS-1 mode 1280x960\ndefault_border none\n")
    os.chmod(config, 0o644)
    user = []
    if os.geteuid() == 0:
        nobody = pwd.getpwnam("nobody")
        os.chown(runtime, nobody.pw_uid, nobody.pw_gid)
        user = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}", "--clear-groups"]
    env = {"HOME": runtime, "XDG_RUNTIME_DIR": runtime, "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman",
           "WLR_HEADLESS_OUTPUTS": "1", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    sway = subprocess.Popen([*user, "sway", "-c", config], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    for _ in range(300):
        sockets = [n for n in os.listdir(runtime) if n.startswith("wayland-") and not n.endswith(".lock")]
        if sockets:
            client = {**os.environ, "XDG_RUNTIME_DIR": runtime, "WAYLAND_DISPLAY": sockets[0],
                      "SDL_VIDEODRIVER": "wayland"}
            client.pop("DISPLAY", None)
            return sway, client, runtime
        time.sleep(0.1)
    sys.exit("sway did not start")


def wait_for_window(test, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if test():
            return
        time.sleep(0.2)
    sys.exit("the window did not come")


def sway_has_window(env):
    tree = subprocess.run(["swaymsg", "-t", "get_tree"], env={**env, "SWAYSOCK": swaysock(env)},
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    return '"name": "Horavant"' in tree


def swaysock(env):
    runtime = env["XDG_RUNTIME_DIR"]
    return os.path.join(runtime, next(n for n in os.listdir(runtime) if n.startswith("sway-ipc.")))


def x_has_window(display):
    return subprocess.run(["xdotool", "search", "--name", "^Horavant$"], env={**os.environ, "DISPLAY": display},
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def run_once(opt):
    audio = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": "/dev/null"}
    sway, wl_env, runtime = start_sway()
    xvfb, display = start_xvfb(size="1600x1067")
    children = [sway, xvfb]
    try:
        # What each server costs with no client: sway's headless output keeps its frame
        # timer running, which a window of ours neither starts nor stops.
        time.sleep(2)
        t0, idle0 = time.monotonic_ns(), [cpu_ns(sway.pid), cpu_ns(xvfb.pid)]
        time.sleep(opt.idle_seconds)
        t1, idle1 = time.monotonic_ns(), [cpu_ns(sway.pid), cpu_ns(xvfb.pid)]
        idle = [100 * (idle1[i] - idle0[i]) / (t1 - t0) for i in (0, 1)]
        wl = subprocess.Popen([os.path.join(opt.wayland_build or opt.build, "horavant"), "--clock"],
                              env={**wl_env, **audio})
        children.append(wl)
        x = subprocess.Popen([os.path.join(opt.build, "horavant"), "--clock"],
                             env={**os.environ, "DISPLAY": display, **audio})
        children.append(x)
        wait_for_window(lambda: sway_has_window(wl_env))
        wait_for_window(lambda: x_has_window(display))
        time.sleep(5)  # past both first frames
        pairs = [Pair("wayland", wl, sway), Pair("x11", x, xvfb)]
        for p in pairs:
            p.begin()
        time.sleep(opt.seconds)
        results = [p.end() for p in pairs]
        for r, i in zip(results, idle):
            r["server idle %"] = i
            r["prog + added %"] = r["CPU % (prog + X)"] - i
        return results
    finally:
        stop(children)
        shutil.rmtree(runtime, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--wayland-build", help="the build whose program runs on Wayland (default: --build)")
    ap.add_argument("--seconds", type=float, default=45)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--idle-seconds", type=float, default=30, help="the servers measured alone first")
    opt = ap.parse_args()
    for tool in ("sway", "swaymsg", "Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing: apt-get install sway xvfb xdotool")
    runs = [run_once(opt) for _ in range(opt.runs)]

    def column(i, key):
        values = [r[i][key] for r in runs]
        return statistics.median(values), min(values), max(values)

    print(f"horavant --clock, 1280x960, {opt.runs} x {opt.seconds:g} s, medians (ranges)")
    print(f"{'':28} {'Wayland (sway, pixman)':>26} {'X11 (Xvfb)':>26}")
    for key in ("CPU % (prog + X)", "  of it X server %", "server idle %", "prog + added %", "voluntary cs/s",
                "threads", "RSS MB", "peak RSS MB"):
        cells = []
        for i in (0, 1):
            m, lo, hi = column(i, key)
            cells.append(f"{m:.4f} ({lo:.4f}-{hi:.4f})" if "%" in key else f"{m:.2f} ({lo:.2f}-{hi:.2f})")
        label = {"CPU % (prog + X)": "CPU % (prog + server)", "  of it X server %": "  of it the server %",
                 "server idle %": "the server alone %", "prog + added %": "prog + what it adds %",
                 "voluntary cs/s": "wake-ups/s"}.get(key, key)
        print(f"{label:28} {cells[0]:>26} {cells[1]:>26}")
    ratios = [r[0]["CPU % (prog + X)"] / r[1]["CPU % (prog + X)"] for r in runs]
    ratio = statistics.median(ratios)
    added = [r[0]["prog + added %"] / r[1]["prog + added %"] for r in runs]
    print(f"Wayland / X11, what the clock adds to its server's idle: {statistics.median(added):.2f} "
          f"(runs {min(added):.2f}-{max(added):.2f})")
    wakes = column(0, "voluntary cs/s")[0]
    rss = column(0, "RSS MB")[0]
    print(f"Wayland / X11 CPU: {ratio:.2f} (runs {min(ratios):.2f}-{max(ratios):.2f}), goal at most {GOALS['ratio']:g}")
    print(f"Wayland wake-ups/s: {wakes:.2f}, goal at most {GOALS['wakes']:g}; RSS {rss:.1f} MB, goal at most {GOALS['rss']:g}")
    met = ratio <= GOALS["ratio"] and wakes <= GOALS["wakes"] and rss <= GOALS["rss"]
    print("goals met" if met else "goals missed")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
