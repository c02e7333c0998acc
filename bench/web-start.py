#!/usr/bin/env python3
"""The page's size and its first frame in headless Chromium, beside a minimal page.

Prints the bytes of each file the page serves (and the sizes gzip -9 and brotli -q 11
give, as a server that compresses would send it), then the first frame: the time from the navigation's
start to the first frame on the screen that shows the program's picture, over
several loads, fresh from the server (browser caches off) and from the service
worker's cache with the server stopped. bench/canvas-clock.html, a page that draws
one canvas frame as it loads (and then once a second), is loaded the same way,
taking turns with the page, so that both see the same load of the machine.

The frames are taken from the screen as the browser shows them (its screencast,
each frame with the time it was shown): the first one after the navigation with
a lit pixel counts, for both pages alike. The pages' own times of their first
drawing on the canvas are given too. With --base, another build of the page (say, a
copy of build-web from before a change) takes its turn in each round as well.

Usage: bench/web-start.py [--page build-web] [--base DIR] [--loads 11]
"""
import argparse
import base64
import gzip
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
import cdp  # noqa: E402
from page_server import serve  # noqa: E402
from png_read import decode_png  # noqa: E402

GOAL = 1.3
# Where each page has drawn its first frame, and when (performance.now() ms).
PAGE_DRAWN = "typeof Module !== 'undefined' && Module.hv && Module.hv.debug.counts().blits > 0"
PAGE_DRAWN_MS = "Module.hv.debug.counts().firstFrameMs"
MINIMAL_DRAWN = "window.drawn > 0"
MINIMAL_DRAWN_MS = "window.firstFrameMs"
BLACK = "data:text/html,<html style='background:%23000'></html>"


def lit(png, floor=24):
    """Whether any pixel of the PNG has a colour channel above floor."""
    return any(v > floor for v in decode_png(png)[2])


class Frames(list):
    """The browser's events, answering each screencast frame at once so that the next
    one is sent."""

    def __init__(self, browser):
        super().__init__()
        self.browser = browser

    def append(self, event):
        if event.get("method") == "Page.screencastFrame":
            self.browser._send("Page.screencastFrameAck", {"sessionId": event["params"]["sessionId"]},
                               self.browser.session)
        super().append(event)


def first_frame(b, url, drawn, drawn_ms):
    """One load: ms from the navigation's start to the first lit frame on the screen,
    and to the page's first drawing."""
    b.navigate(BLACK)  # no picture of the last load stays on the screen
    time.sleep(0.5)
    b.events = Frames(b)
    b.call("Page.startScreencast", {"format": "png", "maxWidth": 320, "maxHeight": 240, "everyNthFrame": 1})
    time.sleep(0.3)
    b.navigate(url)
    b.wait_for(drawn, 60)
    time.sleep(0.5)
    origin = b.evaluate("performance.timeOrigin")
    drawn_at = b.evaluate(drawn_ms)
    b.call("Page.stopScreencast")
    shown = [(e["params"]["metadata"]["timestamp"] * 1000 - origin, e["params"]["data"])
             for e in b.events if e.get("method") == "Page.screencastFrame"]
    b.events = []
    for t, data in sorted(shown):
        if t > 0 and lit(base64.b64decode(data)):
            return t, drawn_at
    raise RuntimeError(f"{url}: no frame with the page's picture on the screen")


def brotli_size(data):
    """brotli -q 11's size of the data, or None without the brotli tool."""
    if shutil.which("brotli") is None:
        return None
    return len(subprocess.run(["brotli", "-c", "-q", "11"], input=data, stdout=subprocess.PIPE, check=True).stdout)


def sizes(page, served):
    """The table of the files' sizes, raw, gzip -9 and brotli -q 11."""
    print("| File | bytes | gzip bytes | brotli bytes |\n|---|---|---|---|")
    total = [0, 0, 0]
    for name in served:
        data = open(os.path.join(page, name), "rb").read()
        row = [len(data), len(gzip.compress(data, 9)), brotli_size(data)]
        for i, v in enumerate(row):
            total[i] = None if v is None or total[i] is None else total[i] + v
        print(f"| {name} | " + " | ".join("-" if v is None else str(v) for v in row) + " |")
    print("| all | " + " | ".join("-" if v is None else str(v) for v in total) + " |\n")


def summary(what, times):
    return (f"{what}: median {statistics.median(times):.0f} ms ({min(times):.0f} to {max(times):.0f} ms over "
            f"{len(times)} loads)")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--page", default=os.path.join(HERE, "..", "build-web"))
    ap.add_argument("--base", help="another build of the page, loaded in turns with it")
    ap.add_argument("--loads", type=int, default=11)
    args = ap.parse_args()
    page = os.path.abspath(args.page)
    base = os.path.abspath(args.base) if args.base else None
    for folder in [page] + ([base] if base else []):
        if not os.path.exists(os.path.join(folder, "service-worker.js")):
            print(f"{folder}: no page; build it with scripts/web.sh", file=sys.stderr)
            return 2
    served = ["index.html", "horavant.js", "horavant.wasm", "horavant.png", "horavant-192.png", "horavant-512.png",
              "manifest.webmanifest", "service-worker.js"]
    if base:
        print(f"The base, {base}:")
        sizes(base, served)
        print(f"The page, {page}:")
    sizes(page, served)

    server = serve(page)
    minimal_server = serve(HERE)
    base_server = serve(base) if base else None
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    minimal_url = f"http://127.0.0.1:{minimal_server.server_address[1]}/canvas-clock.html"
    base_url = f"http://127.0.0.1:{base_server.server_address[1]}/index.html" if base else None
    ours, minimal, ours_drawn, minimal_drawn, ratios = [], [], [], [], []
    based, based_drawn, base_ratios = [], [], []
    with cdp.Browser(1280, 960) as b:
        b.open_page()
        b.call("Emulation.setDeviceMetricsOverride", {"width": 1280, "height": 960, "deviceScaleFactor": 1,
                                                      "mobile": False})
        b.call("Network.enable")
        b.call("Network.setCacheDisabled", {"cacheDisabled": True})
        b.call("Network.setBypassServiceWorker", {"bypass": True})
        for i in range(args.loads):
            m, md = first_frame(b, minimal_url, MINIMAL_DRAWN, MINIMAL_DRAWN_MS)
            # The page and the base take turns at going first after the minimal page.
            if base and i % 2:
                c, cd = first_frame(b, base_url, PAGE_DRAWN, PAGE_DRAWN_MS)
            o, od = first_frame(b, url, PAGE_DRAWN, PAGE_DRAWN_MS)
            if base and not i % 2:
                c, cd = first_frame(b, base_url, PAGE_DRAWN, PAGE_DRAWN_MS)
            if base:
                based.append(c)
                based_drawn.append(cd)
                base_ratios.append(c / m)
            minimal.append(m)
            ours.append(o)
            minimal_drawn.append(md)
            ours_drawn.append(od)
            ratios.append(o / m)
        b.call("Network.setBypassServiceWorker", {"bypass": False})
        b.navigate(url)
        b.wait_for("navigator.serviceWorker.controller !== null", 60)
        server.shutdown()
        server.server_close()
        offline = [first_frame(b, url, PAGE_DRAWN, PAGE_DRAWN_MS)[0] for _ in range(args.loads)]
    minimal_server.shutdown()
    if base:
        base_server.shutdown()
    print("First frame on the screen after the navigation starts (page 1280x960):")
    print(summary("  the page, from the server", ours))
    if base:
        print(summary("  the base, from the server", based))
    print(summary("  the minimal page, from the server", minimal))
    print(summary("  the page, offline from the service worker", offline))
    ratio = statistics.median(ratios)
    print(f"  ratio, the median of each pair of loads: {ratio:.2f}x (goal at most {GOAL}x)")
    if base:
        print(f"  the base's ratio: {statistics.median(base_ratios):.2f}x")
    print("The pages' first drawing on the canvas:")
    print(summary("  the page", ours_drawn))
    if base:
        print(summary("  the base", based_drawn))
    print(summary("  the minimal page", minimal_drawn))
    if ratio > GOAL:
        print(f"goal missed: the page's first frame comes {ratio:.2f}x as late as the minimal page's")
    return 0


if __name__ == "__main__":
    sys.exit(main())
