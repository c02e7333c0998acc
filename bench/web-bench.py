#!/usr/bin/env python3
"""The page's CPU in headless Chromium, phase by phase, beside an empty page.

Loads build-web/ (scripts/web.sh) from a local server in Debian's headless Chromium,
works it with keys over the DevTools protocol, and measures the CPU of all of
Chromium's processes (browser, renderer, GPU and utility processes) in each phase:
the title wait, the menu idle, the clock with its options off, the same with the
page's tab in the background, and the clock with tick and digital time. A second
Chromium with an empty page (what Chromium costs by itself) is measured over the
same intervals, so that both see the same load of the machine.
The renderer's own account of its script and task time, and the page's wake-ups,
show what the page itself costs apart from Chromium's drawing.
Prints one table; exits 1 when an idle phase (title wait, menu idle) costs more
than 0.5 % of a core, counting all of Chromium's processes.

Usage: bench/web-bench.py [--page build-web] [--seconds 20]
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import cdp  # noqa: E402
from page_server import serve  # noqa: E402

CLK_TCK = os.sysconf("SC_CLK_TCK")
CURTAIN_S = 10.4 + 1.5
NOTICE_S = 7.7 + 2.5
IDLE_TARGET = 0.5


def group_ticks(pgid):
    """utime + stime of the group's living processes and of its renderers, in clock
    ticks, and how many processes there are."""
    total = renderer = count = 0
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            fields = open(f"/proc/{name}/stat").read().rsplit(")", 1)[1].split()
            if int(fields[2]) != pgid:
                continue
            cmdline = open(f"/proc/{name}/cmdline", "rb").read()
        except OSError:
            continue
        ticks = int(fields[11]) + int(fields[12])
        total += ticks
        count += 1
        if b"--type=renderer" in cmdline:
            renderer += ticks
    return total, renderer, count


def page_metrics(browser):
    """The renderer's own account (script time, all task time, in s) and the page's
    wake-ups and blits, when the page is loaded."""
    m = {x["name"]: x["value"] for x in browser.call("Performance.getMetrics")["metrics"]}
    counts = browser.evaluate("typeof Module !== 'undefined' && Module.hv ? Module.hv.debug.counts() : null")
    return m.get("ScriptDuration", 0), m.get("TaskDuration", 0), counts or {"waits": 0, "blits": 0, "pixels": 0}


def measure(browser, blank, seconds):
    """The page's figures and the empty page's CPU, over the same interval."""
    s0, k0, c0 = page_metrics(browser)
    t0, r0, _ = group_ticks(browser.proc.pid)
    e0, _, _ = group_ticks(blank.proc.pid)
    w0 = time.monotonic()
    time.sleep(seconds)
    t1, r1, n1 = group_ticks(browser.proc.pid)
    e1, _, _ = group_ticks(blank.proc.pid)
    wall = time.monotonic() - w0
    s1, k1, c1 = page_metrics(browser)
    pct = lambda a, b: 100.0 * (b - a) / wall  # noqa: E731
    return (100.0 * (t1 - t0) / CLK_TCK / wall, 100.0 * (e1 - e0) / CLK_TCK / wall,
            100.0 * (r1 - r0) / CLK_TCK / wall, pct(s0, s1), pct(k0, k1),
            (c1["waits"] - c0["waits"]) / wall, (c1["blits"] - c0["blits"]) / wall,
            (c1.get("pixels", 0) - c0.get("pixels", 0)) / wall, n1)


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
    ap.add_argument("--page", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build-web"))
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--size", default="1280x960", help="the page's size in CSS pixels (default 1280x960)")
    args = ap.parse_args()
    if not os.path.exists(os.path.join(args.page, "index.html")):
        sys.exit(f"{args.page}/index.html is missing: run scripts/web.sh first")
    server = serve(os.path.abspath(args.page))
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    rows = []
    width, height = (int(v) for v in args.size.split("x"))
    with cdp.Browser(width, height) as b, cdp.Browser(width, height) as blank:
        for x in (b, blank):
            x.open_page()
            x.call("Emulation.setDeviceMetricsOverride",
                   {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        b.call("Performance.enable")
        time.sleep(10)  # Chromium's own start-up work
        b.navigate(url)
        b.wait_for("typeof Module !== 'undefined' && Module.hv && Module.hv.debug.state().width > 0", 30)
        time.sleep(8)  # V8 compiles the module once more, optimised, in the first seconds
        rows.append(("title wait",) + measure(b, blank, args.seconds))
        press(b, "a")
        time.sleep(CURTAIN_S)
        rows.append(("menu idle",) + measure(b, blank, args.seconds))
        press(b, "F1", "Enter")
        time.sleep(NOTICE_S)
        rows.append(("clock, options off",) + measure(b, blank, args.seconds))
        # Another tab in front: the page is hidden, and the browser throttles its timers.
        other = b.call("Target.createTarget", {"url": "about:blank"}, session=None)["targetId"]
        b.call("Target.activateTarget", {"targetId": other}, session=None)
        time.sleep(2)
        hidden = b.evaluate("document.visibilityState")
        rows.append((f"clock, tab in the background ({hidden})",) + measure(b, blank, args.seconds))
        b.call("Target.closeTarget", {"targetId": other}, session=None)
        time.sleep(2)
        press(b, "a")  # restart, then tick and digital time on
        time.sleep(1)
        press(b, "a")
        time.sleep(CURTAIN_S)
        press(b, "F1", "Right", "Down", "Enter", "F1", "Right", "Right", "Enter", "F1", "Enter")
        time.sleep(NOTICE_S)
        rows.append(("clock, tick and digital time",) + measure(b, blank, args.seconds))
        errors = [e for e in b.events if e.get("method") == "Runtime.exceptionThrown"]
    server.shutdown()

    print(f"Headless Chromium, page {args.size}, {args.seconds:.0f} s per phase; CPU in % of one core")
    print()
    print("| Phase | all of Chromium's processes | the empty page, same time | the page's renderer |"
          " its script | its tasks | page wake-ups/s | blits/s | pixels/s | processes |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for name, cpu, empty, renderer, script, tasks, waits, blits, pixels, procs in rows:
        print(f"| {name} | {cpu:.3f} | {empty:.3f} | {renderer:.3f} | {script:.3f} | {tasks:.3f} | {waits:.1f} |"
              f" {blits:.1f} | {pixels:.0f} | {procs} |")
    print()
    print("CPU from /proc (all processes, the renderer); script and task time from the renderer's"
          " own account (Performance.getMetrics); wake-ups: the program's waits that gave the"
          " thread back to the browser.")
    failed = False
    for row in rows[0:2]:
        if row[1] > IDLE_TARGET:
            print(f"target missed: {row[0]} costs {row[1]:.3f} % (target {IDLE_TARGET} %)")
            failed = True
    if errors:
        print("page errors:", errors[:3])
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
