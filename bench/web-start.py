#!/usr/bin/env python3
"""The page's size and its start in headless Chromium.

Prints the bytes of each file the page serves (and gzip's size, as a server that
compresses would send it), then the first frame: the time from the navigation's
start to the program's first picture on the canvas, over several loads, fresh from
the server (browser caches off) and from the service worker's cache with the server
stopped.

Usage: bench/web-start.py [--page build-web] [--loads 5]
"""
import argparse
import gzip
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import cdp  # noqa: E402
from page_server import serve  # noqa: E402

STARTED = "typeof Module !== 'undefined' && Module.hv && Module.hv.debug.counts().blits > 0"


def first_frames(b, url, loads):
    times = []
    for _ in range(loads):
        b.navigate(url)
        b.wait_for(STARTED, 60)
        times.append(b.evaluate("Module.hv.debug.counts().firstFrameMs"))
    return times


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--page", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build-web"))
    ap.add_argument("--loads", type=int, default=5)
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
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    with cdp.Browser(1280, 960) as b:
        b.open_page()
        b.call("Emulation.setDeviceMetricsOverride", {"width": 1280, "height": 960, "deviceScaleFactor": 1,
                                                      "mobile": False})
        b.call("Network.enable")
        b.call("Network.setCacheDisabled", {"cacheDisabled": True})
        b.call("Network.setBypassServiceWorker", {"bypass": True})
        fresh = first_frames(b, url, args.loads)
        b.call("Network.setBypassServiceWorker", {"bypass": False})
        b.navigate(url)
        b.wait_for("navigator.serviceWorker.controller !== null", 60)
        server.shutdown()
        server.server_close()
        offline = first_frames(b, url, args.loads)
    for what, times in (("from the server", fresh), ("offline, from the service worker", offline)):
        print(f"first frame {what}: median {statistics.median(times):.0f} ms "
              f"({min(times):.0f} to {max(times):.0f} ms over {len(times)} loads)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
