#!/usr/bin/env python3
"""The page's CPU in headless Chromium, phase by phase, beside a minimal canvas clock.

Loads build-web/ (scripts/web.sh) from a local server in Debian's headless Chromium,
works it with keys over the DevTools protocol, and measures the CPU of Chromium's
processes in each phase: the title wait, the menu idle, the clock with its options
off, the same with the page's tab in the background, and the clock with tick and
digital time. Two more Chromiums run beside it over the same intervals, started and
sized alike, so that all three see the same load of the machine: an empty page (what
Chromium costs by itself) and bench/canvas-clock.html, a clock face with two hands
and a seconds marker drawn afresh once a second on a canvas of the same size.

The goal compares the page's renderer and GPU processes (the page's own work and the
drawing of its frames) with the canvas clock's, in the clock phases. Each phase is
measured --runs times in a row; the table gives the medians. The renderer's own
account of its script time and the page's wake-ups and blits show what the page
itself costs apart from Chromium's drawing.
Exits 1 when an idle phase (title wait, menu idle) costs more than 0.5 % of a core,
counting all of Chromium's processes.

Usage: bench/web-bench.py [--page build-web] [--seconds 20] [--runs 3] [--size 1280x960]
"""
import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
import cdp  # noqa: E402
from page_server import serve  # noqa: E402

CURTAIN_S = 10.4 + 1.5
NOTICE_S = 7.7 + 2.5
IDLE_TARGET = 0.5
CLOCK_GOAL = 0.8


def thread_ns(pid):
    """The processor time of the process's living threads, in ns, to the nanosecond
    (the kernel's scheduler account; /proc/PID/stat counts only whole clock ticks)."""
    ns = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            ns += int(open(f"/proc/{pid}/task/{task}/schedstat").read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return ns


def group_ns(pgid):
    """The processor time in ns of the browser's living processes: all of them, its
    renderers, and its renderers with its GPU process (which draws the frames)."""
    total = renderer = gpu = 0
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            fields = open(f"/proc/{name}/stat").read().rsplit(")", 1)[1].split()
            if int(fields[2]) != pgid:
                continue
            cmdline = open(f"/proc/{name}/cmdline", "rb").read()
            ns = thread_ns(name)
        except OSError:
            continue
        total += ns
        if b"--type=renderer" in cmdline:
            renderer += ns
        elif b"--type=gpu-process" in cmdline:
            gpu += ns
    return total, renderer, renderer + gpu


def page_metrics(browser):
    """The renderer's own account of its script time (s) and the page's wake-ups and
    blits, when the page is loaded."""
    m = {x["name"]: x["value"] for x in browser.call("Performance.getMetrics")["metrics"]}
    counts = browser.evaluate("typeof Module !== 'undefined' && Module.hv ? Module.hv.debug.counts() : null")
    return m.get("ScriptDuration", 0), counts or {"waits": 0, "blits": 0, "pixels": 0}


def measure(page, clock, blank, seconds):
    """One interval: the three browsers' CPU over the same time, in % of a core, and
    the page's own figures a second."""
    s0, c0 = page_metrics(page)
    p0, e0, k0 = (group_ns(b.proc.pid) for b in (page, blank, clock))
    w0 = time.monotonic()
    time.sleep(seconds)
    p1, e1, k1 = (group_ns(b.proc.pid) for b in (page, blank, clock))
    wall = time.monotonic() - w0
    s1, c1 = page_metrics(page)
    cpu = lambda a, b: 100.0 * (b - a) / 1e9 / wall  # noqa: E731
    per_s = lambda key: (c1.get(key, 0) - c0.get(key, 0)) / wall  # noqa: E731
    return {"page": cpu(p0[2], p1[2]), "clock": cpu(k0[2], k1[2]), "all": cpu(p0[0], p1[0]),
            "empty": cpu(e0[0], e1[0]), "renderer": cpu(p0[1], p1[1]), "script": 100.0 * (s1 - s0) / wall,
            "waits": per_s("waits"), "blits": per_s("blits"), "pixels": per_s("pixels")}


def phase(name, runs, page, clock, blank, seconds, compared=True):
    """The medians of runs intervals in a row; compared: the phase is held to the goal."""
    got = [measure(page, clock, blank, seconds) for _ in range(runs)]
    row = {k: statistics.median(r[k] for r in got) for k in got[0]}
    # The ratio of each run's pair, then their median: both sides saw the same seconds.
    row["ratio"] = statistics.median(r["page"] / r["clock"] if r["clock"] > 0 else float("inf") for r in got)
    row["name"] = name
    row["compared"] = compared
    return row


KEYS = {
    "a": ("KeyA", "a", "a", 65), "F1": ("F1", "F1", "", 112), "Enter": ("Enter", "Enter", "\r", 13),
    "Right": ("ArrowRight", "ArrowRight", "", 39), "Down": ("ArrowDown", "ArrowDown", "", 40),
}


def press(b, *names):
    for name in names:
        code, key, text, vk = KEYS[name]
        b.key(code, key, text, windows_code=vk)
        time.sleep(0.3)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--page", default=os.path.join(HERE, "..", "build-web"))
    ap.add_argument("--seconds", type=float, default=20, help="seconds per run of a phase (default 20)")
    ap.add_argument("--runs", type=int, default=3, help="runs of each phase, one after the other (default 3)")
    ap.add_argument("--size", default="1280x960", help="the pages' size in CSS pixels (default 1280x960)")
    args = ap.parse_args()
    if not os.path.exists(os.path.join(args.page, "index.html")):
        sys.exit(f"{args.page}/index.html is missing: run scripts/web.sh first")
    server = serve(os.path.abspath(args.page))
    bench_server = serve(HERE)
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    clock_url = f"http://127.0.0.1:{bench_server.server_address[1]}/canvas-clock.html"
    rows = []
    width, height = (int(v) for v in args.size.split("x"))
    with cdp.Browser(width, height) as b, cdp.Browser(width, height) as clock, \
            cdp.Browser(width, height) as blank:
        for x in (b, clock, blank):
            x.open_page()
            x.call("Emulation.setDeviceMetricsOverride",
                   {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        b.call("Performance.enable")
        time.sleep(10)  # Chromium's own start-up work
        clock.navigate(clock_url)
        b.navigate(url)
        clock.wait_for("window.drawn > 0", 30)
        b.wait_for("typeof Module !== 'undefined' && Module.hv && Module.hv.debug.state().width > 0", 30)
        time.sleep(8)  # V8 compiles the module once more, optimised, in the first seconds
        clock_size = clock.evaluate("[document.getElementById('c').width, document.getElementById('c').height]")
        page_size = b.evaluate("Module.hv.size()")
        if clock_size != page_size:
            sys.exit(f"the canvases differ: the page's {page_size}, the canvas clock's {clock_size}")
        rows.append(phase("title wait", args.runs, b, clock, blank, args.seconds, compared=False))
        press(b, "a")
        time.sleep(CURTAIN_S)
        rows.append(phase("menu idle", args.runs, b, clock, blank, args.seconds, compared=False))
        press(b, "F1", "Enter")
        time.sleep(NOTICE_S)
        rows.append(phase("clock, options off", args.runs, b, clock, blank, args.seconds))
        # Another tab in front: the page is hidden, and the browser throttles its timers.
        other = b.call("Target.createTarget", {"url": "about:blank"}, session=None)["targetId"]
        b.call("Target.activateTarget", {"targetId": other}, session=None)
        time.sleep(2)
        hidden = b.evaluate("document.visibilityState")
        rows.append(phase(f"clock, tab in the background ({hidden})", args.runs, b, clock, blank, args.seconds,
                          compared=False))
        b.call("Target.closeTarget", {"targetId": other}, session=None)
        time.sleep(2)
        press(b, "a")  # restart, then tick and digital time on
        time.sleep(1)
        press(b, "a")
        time.sleep(CURTAIN_S)
        press(b, "F1", "Right", "Down", "Enter", "F1", "Right", "Right", "Enter", "F1", "Enter")
        time.sleep(NOTICE_S)
        rows.append(phase("clock, tick and digital time", args.runs, b, clock, blank, args.seconds))
        errors = [e for e in b.events if e.get("method") == "Runtime.exceptionThrown"]
    server.shutdown()
    bench_server.shutdown()

    print(f"Headless Chromium, pages {args.size} (canvas {page_size[0]}x{page_size[1]}), medians of {args.runs} runs"
          f" of {args.seconds:.0f} s per phase; CPU in % of one core")
    print()
    print("| Phase | page: renderer + GPU | canvas clock: renderer + GPU | ratio | page: all of Chromium |"
          " empty page: all of Chromium | page: renderer | its script | page wake-ups/s | blits/s | pixels/s |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for r in rows:
        ratio = f"{r['ratio']:.2f}" if r["compared"] else "-"
        print(f"| {r['name']} | {r['page']:.3f} | {r['clock']:.3f} | {ratio} | {r['all']:.3f} | {r['empty']:.3f} |"
              f" {r['renderer']:.3f} | {r['script']:.3f} | {r['waits']:.1f} | {r['blits']:.1f} | {r['pixels']:.0f} |")
    print()
    print("CPU from /proc (the threads' scheduler time); ratio: the median over the runs of the page's renderer + GPU over the canvas"
          " clock's in the same interval; script time from the renderer's own account"
          " (Performance.getMetrics); wake-ups: the program's waits that gave the thread back to the browser.")
    failed = False
    for r in rows:
        if r["compared"] and r["ratio"] > CLOCK_GOAL:
            print(f"goal missed: {r['name']} costs {r['ratio']:.2f}x the canvas clock (goal at most {CLOCK_GOAL}x)")
        if not r["compared"] and r["name"] in ("title wait", "menu idle") and r["all"] > IDLE_TARGET:
            print(f"target missed: {r['name']} costs {r['all']:.3f} % (target {IDLE_TARGET} %)")
            failed = True
    if errors:
        print("page errors:", errors[:3])
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
