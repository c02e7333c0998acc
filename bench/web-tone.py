#!/usr/bin/env python3
"""The page's tones: from the program's switch to the sound, in each browser engine,
played by the AudioWorklet and by the script processor the page falls back to.

Loads build-web/ (scripts/web.sh) with the clock a moment before a full hour,
?clock&chime, clicks the sound's button, and takes the chime's 34 tones as the page
reports them: when the program switched each on (performance.now()), the frame of
the stream it landed on, and when that frame reaches the output (the context's
output timestamp at the time its block was asked for). The delay is the second
less the first; the program asks for 50 ms, and the output adds its own latency.
Lengths and gaps are the e2e test's. Only Chromium's output timestamp is worth
reading here: Firefox's figures hold the buffer of the PulseAudio null sink it plays
to (over a second), and WebKitGTK's output timestamp does not advance (its figures
grow along the chime), so there only the likeness of the two ways counts.

Usage: bench/web-tone.py [--page build-web] [--loads 3] [--engines chromium,firefox,webkit]
"""
import argparse
import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
import engines  # noqa: E402
from page_server import clock_shift, serve  # noqa: E402

# Two seconds before eleven, in UTC, as the page's clock reads it.
BEFORE_ELEVEN_MS = 1715943600000 - 2500
NO_WORKLET = "delete window.AudioWorkletNode;"


def one_load(name, page, kind):
    head = clock_shift(BEFORE_ELEVEN_MS) + (NO_WORKLET if kind == "script" else "")
    server = serve(page, head=head)
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html?clock&chime"
    try:
        with engines.start(name, 1280, 960) as d:
            d.navigate(url)
            d.wait_for("typeof Module !== 'undefined' && Module.hv && Module.hv.debug.state().width > 0", 30)
            x, y = d.evaluate("(() => { const r = document.getElementById('sound-hint').getBoundingClientRect();"
                              " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
            d.mouse("move", x, y)
            d.mouse("down", x, y, "left")
            d.mouse("up", x, y, "left")
            d.wait_for("Module.hv.debug.tones().length >= 34", 40)
            got = d.evaluate("[Module.hv.debug.audioKind(), Module.hv.debug.tones()]")
    finally:
        server.shutdown()
        server.server_close()
    if got[0] != kind:
        raise engines.DriverError(f"{name} played by {got[0]}, not {kind}")
    return [t["soundMs"] - t["onMs"] for t in got[1] if t.get("soundMs") is not None]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--page", default=os.path.join(HERE, "..", "build-web"))
    ap.add_argument("--loads", type=int, default=3)
    ap.add_argument("--engines", default=",".join(engines.ENGINES))
    args = ap.parse_args()
    page = os.path.abspath(args.page)
    print("| engine | played by | tones | delay median | min | max |")
    print("|---|---|---|---|---|---|")
    for name in args.engines.split(","):
        for kind in ("worklet", "script"):
            delays = []
            try:
                for _ in range(args.loads):
                    delays += one_load(name, page, kind)
            except engines.Missing as e:
                print(f"| {name} | - | missing: {e} | | | |")
                break
            except engines.DriverError as e:
                print(f"| {name} | {kind} | failed: {e} | | | |")
                continue
            if not delays:
                print(f"| {name} | {kind} | no delay known | | | |")
                continue
            print(f"| {name} | {kind} | {len(delays)} | {statistics.median(delays):.1f} ms | {min(delays):.1f} ms"
                  f" | {max(delays):.1f} ms |", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
