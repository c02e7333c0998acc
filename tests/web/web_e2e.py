#!/usr/bin/env python3
"""End to end in the browser: the page in headless Chromium, Firefox and WebKit,
worked with keys and the mouse, against horavant-sim's shots of the same states,
pixel for pixel.

    web_e2e.py --page build-web --sim build/horavant-sim [--keep DIR] [--engines LIST]

The conformance table runs in each engine (engines.py drives them alike); touch,
the installed app and Chromium's own emulations run in Chromium alone. Each state
is compared on the picture the program last presented (the page's test hook) and
the canvas itself, and in the table on the browser's own screenshot too, each
sampled at the centre of every screen pixel.
"""

import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "conformance"))
import cdp  # noqa: E402
import conformance  # noqa: E402
import engines  # noqa: E402
from page_server import clock_shift, serve  # noqa: E402
from png_read import read_png  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
START = "2024-05-17 10:09:00"
START_MS = 1715940540000  # the same instant in UTC, the zone the page is given
# Fifty seconds before eleven: the clock starts in the first seconds of the hour.
CHIME_START = "2024-05-17 10:59:50"
CHIME_OFFSET_S = 50 * 60 + 50
VIEW_W, VIEW_H = 1280, 960  # a whole-number enlargement of both screens at 4:3


# -- horavant-sim's shots

def write_ppm(path, width, height, rgb):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        f.write(rgb)


def file_name(check):
    """A check's name as a file's: "webkit: table title" as "webkit-table-title"."""
    return check.replace(": ", "-").replace(" ", "-")


class Sim:
    """Runs horavant-sim scripts: keys at half-second steps after a start time."""

    def __init__(self, program, work):
        self.program = program
        self.work = work
        self.count = 0

    def shots(self, lines, times, start=START, options=()):
        self.count += 1
        script = os.path.join(self.work, f"step{self.count}.hvs")
        names = [os.path.join(self.work, f"step{self.count}-{i}.png") for i in range(len(times))]
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")
            for t, name in zip(times, names):
                f.write(f"{t:.3f} shot {name}\n")
        subprocess.run([self.program, *options, "--start", start, script], check=True, cwd=self.work)
        return [read_png(n) for n in names]


# -- the steps: what is typed or clicked, and the script that gives the same state

# (CDP code, key, text, Windows key code) of the keys the steps use.
KEYS = {
    "a": ("KeyA", "a", "a", 65),
    "F1": ("F1", "F1", "", 112),
    "Enter": ("Enter", "Enter", "\r", 13),
    "Esc": ("Escape", "Escape", "", 27),
    "Left": ("ArrowLeft", "ArrowLeft", "", 37),
    "Right": ("ArrowRight", "ArrowRight", "", 39),
    "Down": ("ArrowDown", "ArrowDown", "", 40),
    "Up": ("ArrowUp", "ArrowUp", "", 38),
}


class Session:
    def __init__(self, browser, sim, keep):
        self.b = browser
        self.sim = sim
        self.keep = keep
        self.script = []   # the horavant-sim lines so far
        self.t = 0.5       # time of the next scripted input
        self.failures = []
        self.passed = 0
        self.prefix = ""          # before the names of the pictures kept
        self.out = None          # a list: lines kept to be printed at once (a table run beside others)
        self.screenshots = False  # each picture also as the browser's own screenshot shows it

    def say(self, line):
        if self.out is None:
            print(line, flush=True)
        else:
            self.out.append(line)

    # input, given to both

    def key(self, name):
        code, key, text, vk = KEYS[name]
        self.b.key(code, key, text, windows_code=vk)
        self.script.append(f"{self.t:.3f} key {name}")
        self.t += 0.5

    def page_point(self, sx, sy):
        """Where screen pixel (sx, sy) lies on the page, in CSS pixels: through the
        letterbox, and from canvas pixels to CSS pixels."""
        st = self.b.evaluate("Module.hv.debug.state()")
        p, ratio = st["placed"], st["ratio"]
        return ((p["x"] + (sx + 0.5) * p["w"] / p["sw"]) / ratio, (p["y"] + (sy + 0.5) * p["h"] / p["sh"]) / ratio)

    def click(self, sx, sy):
        """A left click on screen pixel (sx, sy)."""
        x, y = self.page_point(sx, sy)
        self.b.mouse("mouseMoved", x, y)
        self.b.mouse("mousePressed", x, y, "left", 1, 1)
        self.b.mouse("mouseReleased", x, y, "left", 0, 1)
        self.script.append(f"{self.t:.3f} mouse {sx} {sy} left")
        self.script.append(f"{self.t + 0.1:.3f} mouse {sx} {sy} none")
        self.t += 0.5

    def tap_at(self, x, y):
        """A finger's tap at (x, y) CSS pixels."""
        self.b.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        self.b.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def tap_key(self, name):
        """A tap on the touch key of that name; horavant-sim gets the key."""
        r = self.b.evaluate(f"(() => {{ const r = document.querySelector('#keys button[aria-label=\"{name}\"]')"
                            ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        self.tap_at(*r)
        self.script.append(f"{self.t:.3f} key {name}")
        self.t += 0.5

    def tap(self, sx, sy):
        """A tap on screen pixel (sx, sy): a click of the left button."""
        self.tap_at(*self.page_point(sx, sy))
        self.script.append(f"{self.t:.3f} mouse {sx} {sy} left")
        self.script.append(f"{self.t + 0.1:.3f} mouse {sx} {sy} none")
        self.t += 0.5

    def move(self, sx, sy):
        self.b.mouse("mouseMoved", *self.page_point(sx, sy))
        self.script.append(f"{self.t:.3f} mouse {sx} {sy} none")
        self.t += 0.5

    def fact(self, name, expression, timeout=5):
        try:
            self.b.wait_for(expression, timeout)
            self.say(f"ok   {name}")
            self.passed += 1
        except cdp.CdpError as e:
            self.say(f"FAIL {name}: {e}")
            self.failures.append(name)

    def settle(self, seconds):
        self.t += seconds

    # comparing

    def page_pictures(self):
        got = self.b.evaluate("[Module.hv.debug.screen(), Module.hv.debug.canvas(), Module.hv.debug.state(),"
                              " window.innerWidth]")
        if not got or got[0] is None:
            return None
        pictures = [(g["width"], g["height"], base64.b64decode(g["rgb"])) for g in got[:2]]
        if self.screenshots:
            pictures.append(screenshot_screen(self.b.screenshot(), got[2], got[3]))
        return pictures

    def check(self, name, expected, mask=None, timeout=30):
        """Waits until the page shows the expected picture; records a failure if it never does."""
        w, h, want = expected
        deadline = time.monotonic() + timeout
        last = None
        while True:
            try:
                pics = self.page_pictures()
            except cdp.PageError:  # still loading
                pics = None
            if pics:
                last = pics
                diffs = [differing(want, (w, h), p, mask) for p in pics]
                if all(d == 0 for d in diffs):
                    self.say(f"ok   {name}")
                    self.passed += 1
                    return True
            if time.monotonic() > deadline:
                break
            time.sleep(0.2)
        what = "nothing shown" if not last else \
            ", ".join(f"{kind}: {differing(want, (w, h), p, mask)} pixels differ"
                      for kind, p in zip(KINDS, last))
        self.say(f"FAIL {name}: {what}")
        self.failures.append(name)
        if self.keep and last:
            write_ppm(os.path.join(self.keep, f"{name}-expected.ppm"), w, h, want)
            for kind, p in zip(KINDS, last):
                write_ppm(os.path.join(self.keep, f"{file_name(name)}-{kind}.ppm"), p[0], p[1], p[2])
        return False

    def expect(self, name, wait=1.5):
        """The scripted state after the inputs so far, checked on the page."""
        shot = self.sim.shots(self.script, [self.t + wait])[0]
        return self.check(name, shot)


# The canvas's size, the picture's, and the colour in the middle of the bars beside it.
PLACED = """
(() => {
  const c = Module.hv.debug.image(), p = Module.hv.debug.state().placed;
  const d = c.data;
  const at = (x, y) => d[4 * (y * c.width + x)] + d[4 * (y * c.width + x) + 1] + d[4 * (y * c.width + x) + 2];
  return [c.width, c.height, p.w, p.h, at(p.x >> 1, c.height >> 1), at((p.x + p.w + c.width) >> 1, c.height >> 1)];
})()
"""


def run_table(s, lines):
    """The conformance table's plan on the page, fresh from its start, in any engine
    (s.b is an engines.Driver): each row's checks against horavant-sim's pictures and tone."""
    b = s.b
    row, buttons, size = "", 0, (VIEW_W, VIEW_H)

    def result(name, ok, why=""):
        if ok:
            s.say(f"ok   {s.prefix}table {name}")
            s.passed += 1
        else:
            s.say(f"FAIL {s.prefix}table {name}: {why}")
            s.failures.append(f"{s.prefix}table {name}")

    for line in lines:
        verb, *args = line.split()
        if verb == "row":
            row = args[0]
        elif verb == "key":
            b.key(args[0])
        elif verb == "mouse":
            x, y = s.page_point(int(args[0]), int(args[1]))
            want = {"left": 1, "right": 2, "none": 0}[args[2]]
            b.mouse("move", x, y)
            for bit, name in ((1, "left"), (2, "right")):
                if (want ^ buttons) & bit:
                    buttons ^= bit
                    b.mouse("down" if want & bit else "up", x, y, name)
        elif verb == "quick-click":
            # Both in one task of the page, so that the program takes them in one poll.
            x, y = s.page_point(int(args[0]), int(args[1]))
            b.evaluate("(() => { const c = document.getElementById('screen');"
                       f" const at = {{clientX: {x}, clientY: {y}, bubbles: true}};"
                       " c.dispatchEvent(new MouseEvent('mousedown', Object.assign({button: 0, buttons: 1}, at)));"
                       " c.dispatchEvent(new MouseEvent('mouseup', Object.assign({button: 0, buttons: 0}, at)));"
                       " return true; })()")
        elif verb == "resize":
            size = (int(args[0]), int(args[1]))
            b.resize(*size)
            b.wait_for(f"Module.hv.debug.state().placed.w === {min(size[0], size[1] * 4 // 3)}", 10)
        elif verb == "picture":
            s.check(f"{s.prefix}table {row}", read_png(args[0]))
        elif verb == "placed":
            w, h, want = read_png(args[0])
            want_w = min(size[0], size[1] * 4 // 3)
            corners = [3 * (y * w + x) for x, y in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1), (w // 2, h // 2))]
            deadline = time.monotonic() + 10
            while True:
                got = s.page_pictures()
                wrong = [(kind, i // 3) for i in corners for kind, p in zip(KINDS[1:], (got or [])[1:])
                         if p[2][i:i + 3] != want[i:i + 3]] if got else ["nothing shown"]
                bars = b.evaluate(PLACED)
                ok = not wrong and bars == [size[0], size[1], want_w, want_w * 3 // 4, 0, 0]
                if ok or time.monotonic() > deadline:
                    break
                time.sleep(0.2)
            result(row, ok, f"corner pixels {wrong} differ; canvas, picture and bars {bars}")
        elif verb == "pointer":
            want = args[0] == "shown"
            try:
                b.wait_for(f"(Module.hv.debug.state().cursor !== 'none') === {'true' if want else 'false'}", 10)
                result(f"{row}", True)
            except engines.DriverError:
                result(row, False, f"the canvas's cursor is {b.evaluate('Module.hv.debug.state().cursor')!r}")
        elif verb == "tick":
            # The tone as the stream sounded it: the pitch horavant-sim gives, up to the
            # next timer tick, as long in the stream as the program sounded it.
            hz, max_ms = float(args[0]), float(args[1])
            try:
                b.wait_for("Module.hv.debug.tones().length > 0", 40)
                t = b.evaluate("Module.hv.debug.tones()")[0]
                sounded_s = (t["offFrame"] - t["onFrame"]) / t["rate"]
                asked_s = (t["offMs"] - t["onMs"]) / 1000
                assert abs(t["hz"] - hz) < 0.005, t
                assert 0 < asked_s <= (max_ms + 20) / 1000, asked_s
                assert abs(sounded_s - asked_s) < 1.5 / t["rate"], (sounded_s, asked_s)
                result(f"{row} ({t['hz']:.2f} Hz for {asked_s * 1000:.2f} ms)", True)
            except (engines.DriverError, AssertionError) as e:
                result(row, False, f"{e} (audio {b.evaluate('Module.hv.debug.audio()')})")
        elif verb == "end":
            try:
                b.wait_for("Module.hv.debug.state().ended", 10)
                result(row, True)
            except engines.DriverError as e:
                result(row, False, str(e))


# What each picture of a check is: the program's presented screen, the canvas, and
# the browser's own screenshot of the page, each at the centre of every screen pixel.
KINDS = ("presented", "canvas", "screenshot")


def screenshot_screen(shot, state, inner_width):
    """The screen pixels as the browser's screenshot shows them: each at the centre of
    its place on the canvas, through the canvas's pixels per CSS pixel and the
    screenshot's own."""
    w, h, rgb = shot
    p, ratio = state["placed"], state["ratio"]
    scale = w / inner_width
    out = bytearray(3 * p["sw"] * p["sh"])
    xs = [min(w - 1, int((p["x"] + (2 * x + 1) * p["w"] // (2 * p["sw"])) / ratio * scale)) for x in range(p["sw"])]
    i = 0
    for y in range(p["sh"]):
        sy = min(h - 1, int((p["y"] + (2 * y + 1) * p["h"] // (2 * p["sh"])) / ratio * scale))
        row = 3 * sy * w
        for sx in xs:
            out[i:i + 3] = rgb[row + 3 * sx:row + 3 * sx + 3]
            i += 3
    return p["sw"], p["sh"], bytes(out)


def table_in(engine, lines, args, work):
    """The conformance table in one engine, in a browser of its own, from a server
    of its own whose page starts its clock at the table's time. Its lines are kept
    and printed at the end; None when the engine is not installed (said at the end)."""
    server = serve(os.path.abspath(args.page), head=clock_shift(START_MS))
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    s = Session(None, None, args.keep)
    s.out, s.screenshots, s.prefix = [], True, f"{engine}: "
    try:
        with engines.start(engine, VIEW_W, VIEW_H, os.path.join(args.keep or work, f"{engine}-table.log")) as b:
            s.b = b
            b.navigate(url)
            page_started(b)
            run_table(s, lines)
    except engines.Missing as e:
        s.missing = f"{e} (apt-get install {engines.PACKAGES[engine]})"
    except engines.DriverError as e:
        s.say(f"FAIL {engine}: {e}")
        s.failures.append(f"{engine}")
    finally:
        server.shutdown()
        server.server_close()
    return s


def differing(want, size, got, mask):
    """How many pixels differ, leaving out the masked ones; rows that agree are skipped whole."""
    w, h = size
    if (got[0], got[1]) != (w, h):
        return w * h
    have = got[2]
    if have == want:
        return 0
    n, stride = 0, 3 * w
    for y in range(h):
        row = slice(y * stride, (y + 1) * stride)
        if have[row] == want[row]:
            continue
        for x in range(w):
            i = y * w + x
            if not (mask and mask[i]) and have[3 * i:3 * i + 3] != want[3 * i:3 * i + 3]:
                n += 1
    return n


def dial_and_mask(sim, script, begin):
    """The clock's first picture from a script whose last two lines start it (F1,
    Enter), and the pixels that change in the scripted minutes after it."""
    # A pass of the clock takes a little more than a second, so some seconds are
    # skipped; runs started at other phases show the ones this run skips.
    head, (f1, enter) = script[:-2], script[-2:]
    shots = []
    for phase in (0.0, 0.35, 0.7):
        moved = [f"{float(line.split()[0]) + phase:.3f} {' '.join(line.split()[1:])}" for line in (f1, enter)]
        shots += sim.shots(head + moved, [begin + phase + i for i in range(62)])
    mask = varying(shots)
    print(f"     clock: {sum(mask)} of {len(mask)} pixels change in the scripted minutes and are left out")
    return shots[0], mask


def varying(shots):
    """Pixels that are not the same in every shot."""
    w, h, first = shots[0]
    mask = bytearray(w * h)
    stride = 3 * w
    for _, _, rgb in shots[1:]:
        if rgb == first:
            continue
        for y in range(h):
            row = slice(y * stride, (y + 1) * stride)
            if rgb[row] == first[row]:
                continue
            for x in range(w):
                i = y * w + x
                if rgb[3 * i:3 * i + 3] != first[3 * i:3 * i + 3]:
                    mask[i] = 1
    return mask


def page_started(b):
    b.wait_for("typeof Module !== 'undefined' && Module.hv && Module.hv.debug.state().width > 0", 30)


def url_options(s, url, shift, dial, mask, begin):
    """The command line's options in the URL, at the moment of the clock's first
    picture in the main run, whose dial and mask are given."""
    b = s.b
    b.call("Page.removeScriptToEvaluateOnNewDocument", {"identifier": shift["identifier"]})
    b.call("Page.addScriptToEvaluateOnNewDocument", {"source": clock_shift(START_MS + round(begin * 1000))})
    b.navigate(url + "?clock&date&digital&no-such-option")
    page_started(b)
    s.check("url-options-open-on-the-dial", dial, mask=mask)
    unknown = [line for line in b.console() if "no-such-option" in line]
    if unknown == ["horavant: unknown URL option 'no-such-option' ignored"]:
        print("ok   url-option-unknown-one-line")
        s.passed += 1
    else:
        print(f"FAIL url-option-unknown-one-line: {unknown}")
        s.failures.append("url-option-unknown-one-line")
    # Another zone, by the browser's zone data: Tokyo is nine hours on from UTC.
    b.navigate(url + "?clock&date&digital&tz=Asia/Tokyo")
    page_started(b)
    tokyo = s.sim.shots([], [begin + 0.5], start="2024-05-17 19:09:00", options=("--clock", "--date", "--digital"))[0]
    s.check("url-option-tz-shows-the-zones-time", tokyo, mask=mask)
    # A zone it does not know: the console's line, and the clock in the browser's zone.
    b.navigate(url + "?clock&date&digital&tz=Mars/Olympus")
    page_started(b)
    s.check("url-option-unknown-tz-keeps-the-local-time", dial, mask=mask)
    unknown = [line for line in b.console() if "Mars" in line]
    if unknown == ["horavant: unknown URL option 'tz=Mars/Olympus' ignored"]:
        print("ok   url-option-unknown-tz-one-line")
        s.passed += 1
    else:
        print(f"FAIL url-option-unknown-tz-one-line: {unknown}")
        s.failures.append("url-option-unknown-tz-one-line")
    b.navigate(url + "?clock&date&digital&no-such-option")
    page_started(b)
    # Hidden, the page lets the lock go; shown again, it takes it again.
    seen_as = ("Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => '%s'});"
               " document.dispatchEvent(new Event('visibilitychange')); true")
    b.evaluate(seen_as % "hidden")
    s.fact("wake-lock-let-go-while-hidden", "!Module.hv.debug.state().wakeLock")
    b.evaluate(seen_as % "visible")
    s.fact("wake-lock-taken-again-when-shown", "Module.hv.debug.state().wakeLock")
    # A key restarts the program: it draws the whole screen afresh, as the URL asked.
    drawn = b.evaluate("Module.hv.debug.counts().pixels")
    whole = b.evaluate("document.getElementById('screen').width * document.getElementById('screen').height")
    b.key(*KEYS["a"][:3], windows_code=KEYS["a"][3])
    s.fact("restart-in-the-clock", f"Module.hv.debug.counts().pixels >= {drawn + whole}")
    s.check("restart-keeps-url-options", dial, mask=mask)
    s.fact("wake-lock-held-after-the-restart", "Module.hv.debug.state().wakeLock")

    b.navigate(url + "?clock&sleep")
    page_started(b)
    s.fact("sleep-takes-no-wake-lock", "Module.hv.debug.state().height === 480 && !Module.hv.debug.state().wakeLock"
           " && Module.hv.debug.counts().wakeLocks === 0")
    if any("sleep" in line for line in b.console()):
        print("FAIL sleep-is-the-page's-own: the program was given it")
        s.failures.append("sleep-is-the-page's-own")

    sound_hint(s, url)

    # Full screen at the first key, since browsers allow it only then.
    b.navigate(url + "?fullscreen")
    page_started(b)
    s.fact("fullscreen-waits-for-a-key", "!document.fullscreenElement")
    b.key(*KEYS["a"][:3], windows_code=KEYS["a"][3])
    s.fact("fullscreen-at-the-first-key", "!!document.fullscreenElement")
    b.evaluate("document.exitFullscreen().then(() => true)")


# The canvas's label, and the live region's text.
LABEL = "document.getElementById('screen').getAttribute('aria-label')"
SAID = "document.getElementById('said').textContent"
# The time as the live region says it, from the page's own clock.
SPOKEN_NOW = """(() => {
  const d = new Date(), months = ['Januar', 'Februar', 'M\u00e4rz', 'April', 'Mai', 'Juni', 'Juli', 'August',
    'September', 'Oktober', 'November', 'Dezember'];
  return d.getHours() + ':' + String(d.getMinutes()).padStart(2, '0') + ' Uhr' + (DATE ? ', ' + d.getDate() + '. ' +
    months[d.getMonth()] + ' ' + d.getFullYear() : '');
})()"""


def text_alternative(s, url):
    """What a screen reader finds: the canvas as an image labelled with what it shows,
    and in the clock a polite live region, outside the picture, with the time once a
    minute."""
    b = s.b
    b.navigate(url)
    page_started(b)
    s.fact("label-title", f"document.getElementById('screen').getAttribute('role') === 'img' &&"
           f" {LABEL} === 'Horavant, Titelbild. Start? Beliebige Taste dr\u00fccken.' && {SAID} === ''")
    b.key(*KEYS["a"][:3], windows_code=KEYS["a"][3])
    s.fact("label-settings-panel", f"{LABEL}.startsWith('Einstellungen: Datum ausgeblendet, Digitalanzeige aus,"
           f" Uhrticken aus, Stundenschlag aus.')", timeout=20)
    b.key(*KEYS["F1"][:3], windows_code=KEYS["F1"][3])
    s.fact("label-menu-open", f"{LABEL} === 'Men\u00fc Horavant: Programmstart'")
    b.key(*KEYS["Esc"][:3], windows_code=KEYS["Esc"][3])
    s.fact("label-menu-closed", f"{LABEL}.startsWith('Einstellungen:')")
    region = b.evaluate("(() => { const r = document.getElementById('said'), c = document.getElementById('screen');"
                        " if (!r) return null; const box = r.getBoundingClientRect();"
                        " return [r.getAttribute('aria-live'), c.contains(r), box.width <= 1 && box.height <= 1]; })()")
    if region == ["polite", False, True]:
        print("ok   live-region-polite-and-unseen")
        s.passed += 1
    else:
        print(f"FAIL live-region-polite-and-unseen: {region}")
        s.failures.append("live-region-polite-and-unseen")
    # Some seconds before a minute: the region says the time, then the next minute, once.
    shift = b.call("Page.addScriptToEvaluateOnNewDocument", {"source": clock_shift(START_MS + 54_000)})
    for options, date in (("?clock", False), ("?clock&date", True)):
        b.navigate(url + options)
        page_started(b)
        spoken = SPOKEN_NOW.replace("DATE", "true" if date else "false")
        s.fact(f"label-clock{options}", f"{LABEL}.startsWith('Analoguhr') && {SAID} === {spoken}")
        b.evaluate("window.hvSaid = []; new MutationObserver(() => hvSaid.push(%s)).observe("
                   "document.getElementById('said'), {childList: true, characterData: true, subtree: true}); true"
                   % SAID)
        s.fact(f"live-region-next-minute{options}", f"hvSaid.length >= 1 && {SAID} === {spoken}"
               " && new Date().getSeconds() >= 1", timeout=15)
        time.sleep(3)  # a window in which a second change would show; a slow machine shows fewer
        said = b.evaluate("hvSaid")
        if len(said) == 1:
            print(f"ok   live-region-once-a-minute{options}")
            s.passed += 1
        else:
            print(f"FAIL live-region-once-a-minute{options}: {said}")
            s.failures.append(f"live-region-once-a-minute{options}")
    b.call("Page.removeScriptToEvaluateOnNewDocument", {"identifier": shift["identifier"]})
def page_help(s):
    """In the settings panel, where the program takes no ?, the ? key opens the page's
    help, which lists the keys and the URL options in German and English; Esc closes
    it, and neither key reaches the program (the pictures after it are horavant-sim's)."""
    b = s.b
    inputs = b.evaluate("Module.hv.debug.counts().inputs")
    b.key("Slash", "?", "?", modifiers=8, windows_code=191)
    s.fact("help-opens-by-?", "(() => { const h = document.getElementById('help'); return !h.hidden"
           " && ['F1', 'Esc', 'Vollbild', 'full screen', 'clock', 'chime', 'sleep'].every((w) => h.textContent.includes(w))"
           " && h.contains(document.activeElement); })()")
    b.key("Escape", "Escape", windows_code=27)
    s.fact("help-closes-by-Esc", "document.getElementById('help').hidden && document.activeElement.id === 'screen'")
    s.fact("help-keys-reach-the-program-as-nothing", f"Module.hv.debug.counts().inputs === {inputs}")
    s.fact("help-button-seen-only-with-the-focus", "(() => { const r = document.getElementById('help-button')"
           ".getBoundingClientRect(); const c = getComputedStyle(document.getElementById('help-button')).clipPath;"
           " return c !== 'none' && c !== ''; })()")


def sound_hint(s, url):
    """A sound on from the URL: before any gesture a line beside the picture says that
    a click turns it on; its click starts the stream, reaches the program as nothing,
    and the tick sounds."""
    b = s.b
    b.navigate(url + "?clock&tick")
    page_started(b)
    s.fact("sound-hint-beside-the-picture-before-a-gesture",
           "(() => { const h = document.getElementById('sound-hint'), c = document.getElementById('screen');"
           " const a = h.getBoundingClientRect(), p = c.getBoundingClientRect();"
           " return !h.hidden && a.width > 0 && h.textContent.includes('Klick') && Module.hv.debug.audio() === 'none'"
           " && (a.left >= p.right || a.top >= p.bottom); })()")
    inputs = b.evaluate("Module.hv.debug.counts().inputs")
    x, y = b.evaluate("(() => { const r = document.getElementById('sound-hint').getBoundingClientRect();"
                      " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
    b.click(x, y)
    s.fact("sound-hint-gone-once-clicked", "document.getElementById('sound-hint').hidden"
           " && Module.hv.debug.audio() !== 'none'")
    s.fact("tick-after-the-click-in-a-worklet", "Module.hv.debug.tones().length > 0"
           " && Module.hv.debug.audioKind() === 'worklet'", timeout=40)
    s.fact("the-click-reached-the-program-as-nothing", f"Module.hv.debug.counts().inputs === {inputs}")


TOUCH_KEYS = ["F1", "Left", "Right", "Up", "Down", "Enter", "Esc"]
# A phone upright; its pixels per CSS pixel make the picture 1280 pixels wide, a
# whole-number enlargement, so that the canvas can be compared pixel for pixel.
PHONE_W, PHONE_H, PHONE_RATIO = 390, 844, 1280 / 390


def phone(args, work, sim, url):
    """A phone held upright, worked by taps alone: the title, the settings panel, a
    list, the running clock."""
    print("-- a phone, by taps")
    with cdp.Browser(PHONE_W, PHONE_H, log_path=os.path.join(args.keep or work, "chromium-phone.log")) as b:
        b.open_page()
        b.call("Emulation.setDeviceMetricsOverride",
               {"width": PHONE_W, "height": PHONE_H, "deviceScaleFactor": PHONE_RATIO, "mobile": True})
        b.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        b.call("Emulation.setTimezoneOverride", {"timezoneId": "UTC"})
        b.call("Page.addScriptToEvaluateOnNewDocument", {"source": clock_shift(START_MS)})
        b.call("Browser.grantPermissions", {"permissions": ["wakeLockScreen"], "origin": url.rsplit("/", 1)[0]},
               session=None)
        b.navigate(url)
        page_started(b)
        s = Session(b, sim, args.keep)
        s.check("phone-title", sim.shots([], [1.0])[0])
        # The row: real buttons named as the keys, below the picture, which keeps 4:3.
        row = b.evaluate("(() => { const c = document.getElementById('screen').getBoundingClientRect();"
                         " const p = Module.hv.debug.state().placed;"
                         " return { labels: [...document.querySelectorAll('#keys [data-code]')].map((e) => e.tagName"
                         " === 'BUTTON' ? e.getAttribute('aria-label') : e.tagName),"
                         " below: [...document.querySelectorAll('#keys button')].every((e) =>"
                         " e.getBoundingClientRect().top >= c.bottom && e.getBoundingClientRect().height > 0),"
                         " picture: [p.w, p.h, Module.hv.size()[0]] }; })()")
        w, h, canvas_w = row["picture"]
        s.fact("help-key-in-the-touch-row", "!!document.querySelector('#keys button.help-open')")
        if row["labels"] == TOUCH_KEYS and row["below"] and w == canvas_w and abs(w * 3 - h * 4) <= 4:
            print(f"ok   touch-keys-below-the-picture ({w} x {h} of the device's pixels)")
            s.passed += 1
        else:
            print(f"FAIL touch-keys-below-the-picture: {row}")
            s.failures.append("touch-keys-below-the-picture")
        s.fact("turn-line-under-the-picture-upright",
               "(() => { const t = document.getElementById('turn-hint').getBoundingClientRect();"
               " return t.height > 0 && t.top >= document.getElementById('screen').getBoundingClientRect().bottom; })()")
        s.tap_key("Enter")
        # A finger's lifting is the gesture that lets the page sound.
        s.fact("a-tap-on-a-touch-key-lets-the-page-sound", "Module.hv.debug.audio() !== 'none'")
        s.settle(11)
        s.expect("phone-settings-panel")
        s.tap_key("F1")
        s.expect("phone-open-list")
        s.tap_key("Esc")
        s.expect("phone-list-closed")
        s.tap(150, 6)  # a tap on "Einstellung" is a click
        s.expect("phone-list-opened-by-tap")
        s.tap_key("Esc")
        s.tap_key("F1")
        s.tap_key("Enter")  # Programmstart
        dial, mask = dial_and_mask(sim, s.script, s.t + 9.5)
        s.check("phone-clock-dial", dial, mask=mask, timeout=40)
        s.fact("phone-wake-lock-held-in-the-clock", "Module.hv.debug.state().wakeLock")
        loose = b.evaluate("document.activeElement && document.activeElement.id")
        if loose != "screen":
            print(f"FAIL taps-leave-the-focus-on-the-canvas: {loose}")
            s.failures.append("taps-leave-the-focus-on-the-canvas")
        # A touch key held repeats its key, as a held key does, until it is let go.
        x, y = b.evaluate("(() => { const r = document.querySelector('#keys button[aria-label=\"Down\"]')"
                          ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        before = b.evaluate("Module.hv.debug.counts().inputs")
        b.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        s.fact("held-touch-key-repeats", f"Module.hv.debug.counts().inputs >= {before + 4}"
               " && Module.hv.debug.counts().heldKey === 'ArrowDown'", timeout=10)
        b.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        s.fact("let-go-touch-key-stops", "Module.hv.debug.counts().heldKey === ''")

        # ?fullscreen at the first tap asks for landscape too; headless Chromium
        # refuses, and the page works on.
        b.navigate(url + "?fullscreen")
        page_started(b)
        b.evaluate("window.hvLock = []; const lock = screen.orientation.lock.bind(screen.orientation);"
                   " screen.orientation.lock = (o) => { hvLock.push(o); return lock(o).catch((e) => {"
                   " hvLock.push(e.name); throw e; }); }; true")
        s.tap_at(x, y)
        s.fact("fullscreen-asks-for-landscape", "!!document.fullscreenElement && hvLock[0] === 'landscape'"
               " && hvLock.length === 2 && !Module.hv.debug.state().ended")
        errors = [e for e in b.events if e.get("method") == "Runtime.exceptionThrown"]
        if errors:
            print("FAIL phone page errors:", errors[:3])
            s.failures.append("phone page errors")
    return s


def app(args, work, sim):
    """The installable app: its manifest, the service worker, an offline start, and
    a new build taking the old one's place. From a copy of the page on its own origin,
    so that the copy can change and the server can stop."""
    print("-- installed and offline")
    folder = os.path.join(work, "page")
    shutil.copytree(os.path.abspath(args.page), folder)
    server = serve(folder)
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    with cdp.Browser(VIEW_W, VIEW_H, log_path=os.path.join(args.keep or work, "chromium-app.log")) as b:
        b.open_page()
        b.call("Emulation.setDeviceMetricsOverride",
               {"width": VIEW_W, "height": VIEW_H, "deviceScaleFactor": 1, "mobile": False})
        b.call("Emulation.setTimezoneOverride", {"timezoneId": "UTC"})
        b.call("Page.addScriptToEvaluateOnNewDocument", {"source": clock_shift(START_MS)})
        s = Session(b, sim, args.keep)
        b.navigate(url)
        page_started(b)
        manifest = b.evaluate("fetch(document.querySelector('link[rel=manifest]').href).then((r) => r.json())")
        icons = {i.get("sizes"): i.get("src") for i in manifest.get("icons", []) if i.get("type") == "image/png"}
        drawn = b.evaluate("Promise.all(%s.map((src) => new Promise((ok) => { const i = new Image();"
                           " i.onload = () => ok(i.naturalWidth + 'x' + i.naturalHeight); i.onerror = () => ok('none');"
                           " i.src = src; })))" % json.dumps([icons.get("192x192", ""), icons.get("512x512", "")]))
        wanted = {"name": "Horavant", "short_name": "Horavant", "start_url": "./index.html",
                  "background_color": "#000000", "theme_color": "#000000"}
        wrong = {k: manifest.get(k) for k in wanted if manifest.get(k) != wanted[k]}
        if manifest.get("display") not in ("fullscreen", "standalone"):
            wrong["display"] = manifest.get("display")
        if drawn != ["192x192", "512x512"]:
            wrong["icons"] = drawn
        if not wrong:
            print("ok   manifest")
            s.passed += 1
        else:
            print(f"FAIL manifest: {wrong}")
            s.failures.append("manifest")
        s.fact("service-worker-controls-the-page", "navigator.serviceWorker.controller !== null", timeout=30)
        errors = b.call("Page.getInstallabilityErrors").get("installabilityErrors")
        if errors == []:
            print("ok   installable")
            s.passed += 1
        else:
            print(f"FAIL installable: {errors}")
            s.failures.append("installable")

        # A new build: a file changed, so its worker names another cache, and the
        # next visit puts that cache in the old one's place.
        def cache_name():
            text = open(os.path.join(folder, "service-worker.js")).read()
            return text.split("const cacheName = '", 1)[1].split("'", 1)[0]
        old = cache_name()
        s.fact("one-cache-for-the-build", f"caches.keys().then((k) => k.join() === '{old}')", timeout=30)
        with open(os.path.join(folder, "index.html"), "a") as f:
            f.write("<!-- the next build -->\n")
        subprocess.run(["cmake", f"-DDIR={folder}", "-DTEMPLATE=" + os.path.join(SOURCE, "src/host/web/service_worker.js.in"),
                        "-DFILES=index.html,horavant.js,horavant.wasm,horavant.png,horavant-192.png,horavant-512.png,"
                        "manifest.webmanifest", "-P", os.path.join(SOURCE, "cmake/web_page_version.cmake")],
                       check=True)
        new = cache_name()
        assert new != old, "the version did not follow the page's contents"
        b.navigate(url)
        page_started(b)
        s.fact("next-visit-replaces-the-cache", f"caches.keys().then((k) => k.join() === '{new}')", timeout=30)

        # Without the network: the page starts from the cache, at its title screen.
        server.offline = True
        b.navigate(url + "?date")
        s.fact("offline-start", "typeof Module !== 'undefined' && Module.hv && Module.hv.debug.state().width > 0"
               " && [...document.childNodes].some((n) => n.nodeType === Node.COMMENT_NODE"
               " && n.data.includes('the next build'))", timeout=30)
        s.check("offline-title", sim.shots([], [1.0])[0])
        offline_copy_heals(s, server, url, folder, new)
    server.shutdown()
    server.server_close()
    return s


# Harm done to the offline copy, as the page's own script does it; whether the page
# still runs its script when offline with it.
COPY_HARM = [
    ("garbled-script", "caches.open(NAME).then((c) => c.put('horavant.js', new Response('}{ not a script',"
                       " {headers: {'Content-Type': 'text/javascript'}}))).then(() => true)", True),
    ("cut-script", "caches.open(NAME).then((c) => c.match('horavant.js').then((r) => r.text()).then((t) =>"
                   " c.put('horavant.js', new Response(t.slice(0, t.length >> 1),"
                   " {headers: {'Content-Type': 'text/javascript'}})))).then(() => true)", True),
    ("no-index", "caches.open(NAME).then((c) => c.delete('index.html')).then(() => true)", False),
    ("no-cache", "caches.delete(NAME).then(() => true)", False),
]


def offline_copy_heals(s, server, url, folder, name):
    """Each harm to the offline copy: a script that fails says so on the page, and one
    visit online mends the copy, so that the next start offline runs again."""
    b = s.b
    sizes = {f: os.path.getsize(os.path.join(folder, f)) for f in ("index.html", "horavant.js", "horavant.wasm")}
    whole = ("caches.open('%s').then((c) => Promise.all(%s.map(([f, n]) => c.match(f).then((r) => r ? r.arrayBuffer()"
             " : null).then((a) => a !== null && a.byteLength === n)))).then((ok) => ok.every((x) => x))"
             % (name, json.dumps(list(sizes.items()))))
    for harm, script, runs_offline in COPY_HARM:
        server.offline = False
        b.navigate(url)
        page_started(b)
        s.fact(f"copy-whole-before-{harm}", whole, timeout=30)
        b.evaluate(script.replace("NAME", repr(name)))
        server.offline = True
        # The browser's own HTTP cache would answer for a while yet: the offline copy is tried.
        b.call("Network.clearBrowserCache")
        if runs_offline:
            b.navigate(url)
            s.fact(f"offline-{harm}-says-it-cannot-run",
                   "!document.getElementById('ended').hidden && document.getElementById('ended-text').textContent"
                   ".startsWith(Module.words.failed) && document.getElementById('ended-text').textContent.length >"
                   " Module.words.failed.length", timeout=30)
        server.offline = False
        b.navigate(url)
        page_started(b)
        s.fact(f"online-visit-mends-{harm}", whole, timeout=30)
        server.offline = True
        b.call("Network.clearBrowserCache")
        b.navigate(url)
        s.fact(f"offline-start-after-{harm}", "typeof Module !== 'undefined' && Module.hv &&"
               " Module.hv.debug.state().width > 0", timeout=30)
    server.offline = False
def lit_box(shot):
    """The smallest box around the screenshot's pixels that are not black: the picture."""
    w, h, rgb = shot
    rows = [y for y in range(h) if rgb[3 * w * y:3 * w * (y + 1)].strip(b"\0")]
    if not rows:
        return None
    left, right = w, -1
    for y in rows:
        row = rgb[3 * w * y:3 * w * (y + 1)]
        left = min(left, (len(row) - len(row.lstrip(b"\0"))) // 3)
        right = max(right, (len(row.rstrip(b"\0")) - 1) // 3)
    return left, rows[0], right - left + 1, rows[-1] - rows[0] + 1


def resize_before_handover(args, work, sim):
    """Chromium's own --screenshot (virtual time) grows the page to its window right
    after the load, while the first picture is on the page's own canvas, and shows
    the page before the program has drawn the new size: the picture keeps 4:3 all the
    same, and soon is the title as horavant-sim shows it, pixel for pixel."""
    print("-- a resize before the handover")
    server = serve(os.path.abspath(args.page), head=clock_shift(START_MS))
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    s = Session(None, sim, args.keep)
    title = sim.shots([], [1.0])[0]
    for budget in (300, 1000, 3000):
        name = f"screenshot-after-{budget}-ms-of-virtual-time"
        profile = tempfile.mkdtemp(prefix="hv-chromium-")
        shot = os.path.join(args.keep or work, f"{name}.png")
        command = [cdp.CHROMIUM, "--headless", "--disable-gpu", "--no-first-run", "--mute-audio",
                   f"--user-data-dir={profile}", f"--screenshot={shot}", f"--window-size={VIEW_W},{VIEW_H}",
                   f"--virtual-time-budget={budget}", url]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
        subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, TZ="UTC"), timeout=120)
        shutil.rmtree(profile, ignore_errors=True)
        got = read_png(shot)
        box = lit_box(got)
        if not box or abs(box[2] * 3 - box[3] * 4) > 4:
            s.say(f"FAIL {name}-at-4:3: the picture is {box}")
            s.failures.append(f"{name}-at-4:3")
            continue
        s.say(f"ok   {name}-at-4:3 {box}")
        s.passed += 1
        if box[2:] != (VIEW_W, VIEW_H):
            continue  # the bitmap of the size before, not yet drawn again: its shape is all there is to see
        placed = {"x": box[0], "y": box[1], "w": box[2], "h": box[3], "sw": title[0], "sh": title[1]}
        d = differing(title[2], title[:2], screenshot_screen(got, {"placed": placed, "ratio": 1}, got[0]), None)
        if d == 0:
            s.say(f"ok   {name}-is-the-title")
            s.passed += 1
        else:
            s.say(f"FAIL {name}-is-the-title: {d} pixels differ")
            s.failures.append(f"{name}-is-the-title")
    server.shutdown()
    server.server_close()
    return s


def huge_window(args, work, url):
    """A window larger than any screen, on a dense screen: the canvas keeps at most
    8192 pixels a side and the browser enlarges it, so the program neither ends nor
    grows its memory with the window."""
    print("-- a huge window")
    with cdp.Browser(VIEW_W, VIEW_H, log_path=os.path.join(args.keep or work, "chromium-huge.log")) as b:
        b.open_page()
        b.navigate(url)
        page_started(b)
        s = Session(b, None, args.keep)
        for side in (12000, 20000):
            b.call("Emulation.setDeviceMetricsOverride",
                   {"width": side, "height": side, "deviceScaleFactor": 2, "mobile": False})
            s.fact(f"window-{side}-at-2x-keeps-the-canvas-at-8192",
                   "(() => { const c = document.getElementById('screen'), st = Module.hv.debug.state();"
                   f" return c.clientWidth === {side} && !st.ended && c.width === 8192 && c.height === 8192"
                   " && st.placed.w === 8192 && st.memory < 512 * 1024 * 1024; })()", timeout=60)
        st = b.evaluate("[document.getElementById('screen').width, Module.hv.debug.state().memory || 0,"
                        " document.getElementById('ended-text').textContent]")
        print(f"     canvas {st[0]} pixels wide, wasm memory {st[1] / 2**20:.0f} MiB, ended: {st[2]!r}")
    return s


def run(args, work):
    sim = Sim(os.path.abspath(args.sim), work)
    # The conformance table in every engine, each in its own thread beside the rest.
    lines = conformance.plan(sim.program, os.path.join(work, "table"), start=START)
    tables = {}
    threads = [threading.Thread(target=lambda e=e: tables.__setitem__(e, table_in(e, lines, args, work)))
               for e in args.engines]
    for t in threads:
        t.start()
    sessions = []
    if "chromium" in args.engines and os.access(cdp.CHROMIUM, os.X_OK):
        sessions = chromium_alone(args, work, sim)
    for t in threads:
        t.join()
    skipped = []
    for e in args.engines:
        t = tables[e]
        print(f"-- the conformance table in {e}")
        for line in t.out:
            print(line)
        if getattr(t, "missing", None):
            if os.environ.get("CI"):
                print(f"FAIL {e}: {t.missing}")
                t.failures.append(e)
            else:
                print(f"skip {e}: {t.missing}")
                skipped.append(e)
        sessions.append(t)
    passed = sum(x.passed for x in sessions)
    failed = sum(len(x.failures) for x in sessions)
    if skipped:
        print(f"{passed} passed, {failed} failed, {len(skipped)} skipped")
    else:
        print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


def chromium_alone(args, work, sim):
    """What only Chromium can be asked here: the page's own behaviours, touch, the
    installed app, a huge window."""
    server = serve(os.path.abspath(args.page))
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    log = os.path.join(args.keep or work, "chromium.log")
    with cdp.Browser(VIEW_W, VIEW_H, log_path=log) as b:
        b.open_page()
        b.call("Emulation.setDeviceMetricsOverride",
               {"width": VIEW_W, "height": VIEW_H, "deviceScaleFactor": 1, "mobile": False})
        b.call("Emulation.setTimezoneOverride", {"timezoneId": "UTC"})
        shift = b.call("Page.addScriptToEvaluateOnNewDocument", {"source": clock_shift(START_MS)})
        # Headless Chromium grants the screen's wake lock when asked to.
        b.call("Browser.grantPermissions", {"permissions": ["wakeLockScreen"], "origin": url.rsplit("/", 1)[0]},
               session=None)
        s = Session(b, sim, args.keep)
        b.navigate(url)
        b.wait_for("typeof Module !== 'undefined' && Module.hv && Module.hv.debug.state().width > 0", 30)
        # Listened to after the page: whether the page kept each key from the browser.
        b.evaluate("window.hvKeys = []; document.addEventListener('keydown',"
                   " (e) => window.hvKeys.push([e.code, e.defaultPrevented])); true")

        title = sim.shots([], [1.0])[0]
        s.fact("no-sound-hint-without-a-sound-option", "document.getElementById('sound-hint').hidden")
        s.fact("no-turn-line-on-a-wide-screen", "document.getElementById('turn-hint').getClientRects().length === 0")
        # Without touch the touch keys' row is not shown and the canvas has the whole page.
        s.fact("no-touch-keys-without-touch", "getComputedStyle(document.getElementById('keys')).display === 'none'"
               f" && document.getElementById('screen').getBoundingClientRect().height === {VIEW_H}")
        # F11 and Alt+Enter belong to the page: full screen, and the title still waits.
        b.key("F11", "F11", windows_code=122)
        s.fact("full-screen-by-F11", "!!document.fullscreenElement")
        b.key("Enter", "Enter", "\r", modifiers=1, windows_code=13)
        s.fact("window-again-by-Alt+Enter", "!document.fullscreenElement")
        s.check("title-still-waiting", title, timeout=5)
        s.key("a")
        s.settle(11)
        s.expect("settings-panel")
        page_help(s)

        s.key("F1")
        s.expect("open-list")
        s.key("Esc")
        s.expect("list-closed")

        s.key("F1")
        s.key("Left")   # from the first title round to the last, Infos
        s.key("Enter")  # Version
        s.expect("about-box")
        s.key("Enter")
        s.expect("about-box-closed")

        # The mouse through a letterbox: a page wider than 4:3.
        b.call("Emulation.setDeviceMetricsOverride",
               {"width": 1000, "height": 600, "deviceScaleFactor": 1, "mobile": False})
        b.wait_for("Module.hv.debug.state().placed.w === 800", 10)
        bars = b.evaluate("(() => { const c = Module.hv.debug.image();"
                          " const d = c.data;"
                          " return [c.width, c.height, d[4 * (300 * c.width + 50)], d[4 * (300 * c.width + 950) + 1]]; })()")
        if bars != [1000, 600, 0, 0]:
            print(f"FAIL letterbox: canvas and bars {bars}")
            s.failures.append("letterbox")
        else:
            print("ok   letterbox")
            s.passed += 1
        s.click(150, 6)  # "Einstellung"
        b.call("Emulation.setDeviceMetricsOverride",
               {"width": VIEW_W, "height": VIEW_H, "deviceScaleFactor": 1, "mobile": False})
        b.wait_for("Module.hv.debug.state().placed.w === 1280", 10)
        s.expect("list-opened-by-click")
        # A screen of twice the pixels per CSS pixel: the canvas takes the device's pixels.
        b.call("Emulation.setDeviceMetricsOverride",
               {"width": VIEW_W // 2, "height": VIEW_H // 2, "deviceScaleFactor": 2, "mobile": False})
        b.wait_for("Module.hv.debug.state().placed.w === 1280 && Module.hv.debug.state().ratio === 2", 10)
        s.click(170, 36)  # "Datum einblenden"
        s.move(600, 300)  # off the menu, so that it leaves the keys alone
        s.expect("date-on-by-click-on-a-dense-screen")
        b.call("Emulation.setDeviceMetricsOverride",
               {"width": VIEW_W, "height": VIEW_H, "deviceScaleFactor": 1, "mobile": False})
        b.wait_for("Module.hv.debug.state().placed.w === 1280 && Module.hv.debug.state().ratio === 1", 10)

        # The other three options with the keys: all four on, as in the README's picture.
        for k in ("F1", "Right", "Down", "Enter", "F1", "Right", "Right", "Enter",
                  "F1", "Right", "Right", "Down", "Enter"):
            s.key(k)
        s.expect("settings-all-on")

        # Programmstart: the notice for about 7.7 s, then the clock. The marker, the
        # hands and the digital time move; every pixel that changes in the scripted
        # minute after the start is left out.
        s.key("F1")
        s.key("Enter")
        begin = s.t + 9.5
        dial, mask = dial_and_mask(sim, s.script, begin)
        s.check("clock-dial", dial, mask=mask, timeout=40)
        s.fact("wake-lock-held-in-the-clock", "Module.hv.debug.state().wakeLock")

        s.t = begin + 65

        # Any key restarts the program at its title screen.
        s.key("a")
        s.check("restart-title", sim.shots([], [1.0])[0])
        s.fact("wake-lock-let-go-on-leaving-the-clock", "!Module.hv.debug.state().wakeLock")

        seen = b.evaluate("window.hvKeys")
        loose = sorted({code for code, prevented in seen if not prevented})
        if seen and not loose:
            print(f"ok   keys-kept-from-the-browser ({len(seen)} presses)")
            s.passed += 1
        else:
            print(f"FAIL keys-kept-from-the-browser: {loose or 'no key seen'}")
            s.failures.append("keys-kept-from-the-browser")

        # Programmende leaves a line on the page, and a way to start again.
        s.key("a")
        s.settle(11)
        s.expect("settings-panel-again")
        for k in ("F1", "Down", "Down", "Enter"):
            s.key(k)
        try:
            b.wait_for("Module.hv.debug.state().ended", 10)
            text = b.evaluate("document.getElementById('ended').hidden ? '' :"
                              " document.getElementById('ended-text').textContent")
            assert text == "Horavant wurde beendet.", text
            left = b.evaluate("Module.hv.debug.screen()")
            assert set(base64.b64decode(left["rgb"])) == {0}, "the screen is not left black"
            print("ok   programmende")
            s.passed += 1
            # The page's own double-click works on, over the ended program's black screen.
            x, y = VIEW_W / 2, VIEW_H / 2
            for clicks in (1, 2):
                b.mouse("mousePressed", x, y, "left", 1, clicks)
                b.mouse("mouseReleased", x, y, "left", 0, clicks)
            s.fact("full-screen-by-double-click", "!!document.fullscreenElement")
            b.evaluate("document.getElementById('again').click()")
            b.wait_for("typeof Module !== 'undefined' && Module.hv && Module.hv.debug.state().width > 0"
                       " && !Module.hv.debug.state().ended", 30)
            print("ok   start-again")
            s.passed += 1
        except (cdp.CdpError, AssertionError) as e:
            print(f"FAIL programmende: {e}")
            s.failures.append("programmende")
        s.check("title-after-start-again", sim.shots([], [1.0])[0])

        # The hourly chime, which the clock sounds at its start when the minutes read 0:
        # the pitches horavant-sim gives, each tone as long in the stream as the program
        # sounded it, one after the other, never with more silence between them than the
        # program left.
        b.call("Page.removeScriptToEvaluateOnNewDocument", {"identifier": shift["identifier"]})
        shift = b.call("Page.addScriptToEvaluateOnNewDocument",
                       {"source": clock_shift(START_MS + CHIME_OFFSET_S * 1000)})
        b.navigate(url)
        b.wait_for("typeof Module !== 'undefined' && Module.hv && Module.hv.debug.state().width > 0", 30)
        s.script, s.t = [], 0.5
        s.key("a")
        s.settle(11)
        s.expect("settings-panel-for-the-chime")
        for k in ("F1", "Right", "Right", "Down", "Enter", "F1", "Enter"):
            s.key(k)
        tones_file = os.path.join(work, "chime.tones")
        with open(os.path.join(work, "chime.hvs"), "w") as f:
            f.write("\n".join(s.script) + f"\n{s.t + 60:.3f} end\n")
        subprocess.run([sim.program, "--start", CHIME_START, "--tones", tones_file, os.path.join(work, "chime.hvs")],
                       check=True, cwd=work)
        want = [line.split()[2] for line in open(tones_file)]
        try:
            assert len(want) == 34, f"horavant-sim sounded {len(want)} tones"
            b.wait_for(f"Module.hv.debug.tones().length >= {len(want)}", 60)
            got = b.evaluate("Module.hv.debug.tones()")[:len(want)]
            pitches = [f"{t['hz']:.2f}" for t in got]
            assert pitches == want, f"pitches {pitches} against {want}"
            for t in got:
                sounded = t["offFrame"] - t["onFrame"]
                asked = (t["offMs"] - t["onMs"]) * t["rate"] / 1000
                assert abs(sounded - asked) < 1.5, f"a tone of {asked:.1f} samples sounded {sounded:.1f}"
            for a, c in zip(got, got[1:]):
                gap = c["onFrame"] - a["offFrame"]
                asked = (c["onMs"] - a["offMs"]) * a["rate"] / 1000
                # A stream that fell behind takes the lag back in the silence before a tone.
                assert -0.5 < gap < asked + 1.5, f"a gap of {asked:.1f} samples became {gap:.1f}"
            length = (got[-1]["offMs"] - got[0]["onMs"]) / 1000
            print(f"ok   chime: {len(got)} tones as horavant-sim's, {length:.2f} s, lengths to the sample, no gap grown")
            s.passed += 1
        except (cdp.CdpError, AssertionError) as e:
            print(f"FAIL chime: {e}")
            s.failures.append("chime")

        url_options(s, url, shift, dial, mask, begin)
        text_alternative(s, url)

        errors = [e for e in b.events if e.get("method") == "Runtime.exceptionThrown"]
        if errors:
            print("FAIL page errors:", errors[:3])
            s.failures.append("page errors")

        # Opened as a file, the page cannot fetch its module, and says what it needs.
        b.navigate("file://" + os.path.join(os.path.abspath(args.page), "index.html"))
        s.fact("opened-as-a-file", "!!document.getElementById('ended') && !document.getElementById('ended').hidden &&"
               " document.getElementById('ended-text').textContent.includes('Webserver')")
    sessions = [s, resize_before_handover(args, work, sim), phone(args, work, sim, url), app(args, work, sim),
                huge_window(args, work, url)]
    server.shutdown()
    return sessions


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--page", required=True, help="the built page's folder (build-web)")
    ap.add_argument("--sim", required=True, help="horavant-sim")
    ap.add_argument("--keep", help="folder for the pictures of failed steps and the browser's log")
    ap.add_argument("--engines", default=",".join(engines.ENGINES),
                    help="the engines to run the table in, of chromium,firefox,webkit (all of them); Chromium's"
                         " own checks run with it. An engine not installed is skipped, under CI (CI set) a failure")
    args = ap.parse_args()
    args.engines = [e for e in args.engines.split(",") if e]
    if not args.engines or any(e not in engines.ENGINES for e in args.engines):
        ap.error(f"--engines takes some of {','.join(engines.ENGINES)}")
    for path, what in ((os.path.join(args.page, "index.html"), "the page"), (args.sim, "horavant-sim")):
        if not os.path.exists(path):
            print(f"{path} is missing ({what}); build it first", file=sys.stderr)
            return 2
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    work = tempfile.mkdtemp(prefix="hv-web-e2e-")
    try:
        return run(args, work)
    except cdp.CdpError as e:
        print(f"web_e2e: {e}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
