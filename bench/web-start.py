#!/usr/bin/env python3
"""The page's size and its first frame in headless Chromium, beside a minimal page.

Prints the bytes of each file the page serves (and gzip's size, as a server that
compresses would send it), then the first frame: the time from the navigation's
start to the first frame on the screen that shows the program's picture, over
several loads, fresh from the server (browser caches off) and from the service
worker's cache with the server stopped. bench/canvas-clock.html, a page that draws
one canvas frame as it loads (and then once a second), is loaded the same way,
taking turns with the page, so that both see the same load of the machine.

The frames are taken from the screen as the browser shows them (its screencast,
each frame with the time it was shown): the first one after the navigation with
a lit pixel counts, for both pages alike. The pages' own times of their first
drawing on the canvas are given too.

Usage: bench/web-start.py [--page build-web] [--loads 11]
"""
import argparse
import base64
import gzip
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
import cdp  # noqa: E402
from page_server import serve  # noqa: E402
from png_read import decode_png  # noqa: E402

GOAL = 1.4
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


def summary(what, times):
    return (f"{what}: median {statistics.median(times):.0f} ms ({min(times):.0f} to {max(times):.0f} ms over "
            f"{len(times)} loads)")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--page", default=os.path.join(HERE, "..", "build-web"))
    ap.add_argument("--loads", type=int, default=11)
    args = ap.parse_args()
    page = os.path.abspath(args.page)
    if not os.path.exists(os.path.join(page, "service-worker.js")):
        print(f"{page}: no page; build it with scripts/web.sh", file=sys.stderr)
        return 2
    served = ["index.html", "horavant.js", "horavant.wasm", "horavant.png", "horavant-192.png", "horavant-512.png",
              "manifest.webmanifest", "service-worker.js"]
    print("| File | bytes | gzip bytes |\n|---|---|---|")
    total = zipped = 0
    for name in served:
        data = open(os.path.join(page, name), "rb").read()
        z = len(gzip.compress(data, 9))
        total += len(data)
        zipped += z
        print(f"| {name} | {len(data)} | {z} |")
    print(f"| all | {total} | {zipped} |\n")

    server = serve(page)
    minimal_server = serve(HERE)
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    minimal_url = f"http://127.0.0.1:{minimal_server.server_address[1]}/canvas-clock.html"
    ours, minimal, ours_drawn, minimal_drawn, ratios = [], [], [], [], []
    with cdp.Browser(1280, 960) as b:
        b.open_page()
        b.call("Emulation.setDeviceMetricsOverride", {"width": 1280, "height": 960, "deviceScaleFactor": 1,
                                                      "mobile": False})
        b.call("Network.enable")
        b.call("Network.setCacheDisabled", {"cacheDisabled": True})
        b.call("Network.setBypassServiceWorker", {"bypass": True})
        for _ in range(args.loads):
            m, md = first_frame(b, minimal_url, MINIMAL_DRAWN, MINIMAL_DRAWN_MS)
            o, od = first_frame(b, url, PAGE_DRAWN, PAGE_DRAWN_MS)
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
    print("First frame on the screen after the navigation starts (page 1280x960):")
    print(summary("  the page, from the server", ours))
    print(summary("  the minimal page, from the server", minimal))
    print(summary("  the page, offline from the service worker", offline))
    ratio = statistics.median(ratios)
    print(f"  ratio, the median of each pair of loads: {ratio:.2f}x (goal at most {GOAL}x)")
    print("The pages' first drawing on the canvas:")
    print(summary("  the page", ours_drawn))
    print(summary("  the minimal page", minimal_drawn))
    if ratio > GOAL:
        print(f"goal missed: the page's first frame comes {ratio:.2f}x as late as the minimal page's")
    return 0


if __name__ == "__main__":
    sys.exit(main())
