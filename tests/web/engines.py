"""One small driver for the page in three browser engines: Chromium over its DevTools
protocol (cdp.py), Firefox over its built-in WebDriver BiDi agent, and WebKit
(MiniBrowser) through WebKitWebDriver. The tests give keys and the mouse, evaluate
expressions, size the page and take the browser's own screenshot the same way in
each.

    with engines.start("firefox", 1280, 960, log_path) as d:
        d.navigate(url); d.wait_for("..."); d.key("F1"); d.screenshot()

An engine that is not installed raises Missing, which the test reports as a skip
(a failure under CI).
"""

import base64
import http.client
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time

import cdp
from png_read import decode_png

FIREFOX = os.environ.get("HV_FIREFOX", "/usr/bin/firefox-esr")
WEBKIT_DRIVER = os.environ.get("HV_WEBKIT_DRIVER", "/usr/bin/WebKitWebDriver")
MINIBROWSER = os.environ.get("HV_MINIBROWSER", "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser")
ENGINES = ("chromium", "firefox", "webkit")
# The packages that bring each engine.
PACKAGES = {"chromium": "chromium", "firefox": "firefox-esr", "webkit": "webkit2gtk-driver"}

DriverError = cdp.CdpError
PageError = cdp.PageError


class Missing(DriverError):
    """The engine is not installed here."""


# A key by horavant-sim's name: the DevTools protocol's code, key, text and Windows
# key code, and WebDriver's key value.
KEYS = {
    "a": ("KeyA", "a", "a", 65, "a"),
    "F1": ("F1", "F1", "", 112, "\ue031"),
    "Enter": ("Enter", "Enter", "\r", 13, "\ue007"),
    "Esc": ("Escape", "Escape", "", 27, "\ue00c"),
    "Left": ("ArrowLeft", "ArrowLeft", "", 37, "\ue012"),
    "Right": ("ArrowRight", "ArrowRight", "", 39, "\ue014"),
    "Down": ("ArrowDown", "ArrowDown", "", 40, "\ue015"),
    "Up": ("ArrowUp", "ArrowUp", "", 38, "\ue013"),
}
BUTTONS = {"left": 0, "right": 2}


def evaluated(expression):
    """The expression (or statements, whose last value counts) run by indirect eval,
    its value awaited and sent back as JSON text, so that every protocol carries the
    same plain value."""
    return ("Promise.resolve((0, eval)(%s)).then((v) => JSON.stringify(v === undefined ? null : v))"
            % json.dumps(expression))


class Driver:
    """What the tests use; each engine below implements the first six."""
    name = ""

    def navigate(self, url):
        raise NotImplementedError

    def _evaluate_json(self, expression, timeout):
        raise NotImplementedError

    def key(self, name):
        raise NotImplementedError

    def mouse(self, kind, x, y, button="none"):
        """kind: move, down or up; x, y in CSS pixels of the viewport."""
        raise NotImplementedError

    def resize(self, width, height):
        """The viewport, in CSS pixels."""
        raise NotImplementedError

    def screenshot_png(self):
        raise NotImplementedError

    def close(self):
        raise NotImplementedError

    # -- shared

    def evaluate(self, expression, timeout=30):
        text = self._evaluate_json(evaluated(expression), timeout)
        return None if text is None else json.loads(text)

    def wait_for(self, expression, timeout=30):
        """Evaluates the expression until it is true; fails at the deadline."""
        held, last_error = cdp.poll_true(self.evaluate, expression, timeout)
        if held:
            return
        raise DriverError(f"{self.name}: waited {timeout} s in vain for {expression}"
                          + (f" (last: {last_error})" if last_error else ""))

    def screenshot(self):
        """Width, height and RGB of the viewport as the browser shows it."""
        return decode_png(self.screenshot_png(), f"{self.name}'s screenshot")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def start(name, width, height, log_path=None):
    return {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}[name](width, height, log_path)


# -- Chromium

class Chromium(Driver):
    name = "chromium"

    def __init__(self, width, height, log_path=None):
        if not os.access(cdp.CHROMIUM, os.X_OK):
            raise Missing(f"{cdp.CHROMIUM} is missing")
        self.b = cdp.Browser(width, height, log_path=log_path)
        self.b.open_page()
        self.b.call("Emulation.setTimezoneOverride", {"timezoneId": "UTC"})
        self.resize(width, height)

    def navigate(self, url):
        self.b.navigate(url)

    def _evaluate_json(self, expression, timeout):
        return self.b.evaluate(expression, timeout=timeout)

    def key(self, name):
        code, key, text, vk, _ = KEYS[name]
        self.b.key(code, key, text, windows_code=vk)

    def mouse(self, kind, x, y, button="none"):
        self.buttons = getattr(self, "buttons", 0)
        bit = {"left": 1, "right": 2}.get(button, 0)
        if kind == "down":
            self.buttons |= bit
        elif kind == "up":
            self.buttons &= ~bit
        kind = {"move": "mouseMoved", "down": "mousePressed", "up": "mouseReleased"}[kind]
        self.b.mouse(kind, x, y, button if kind != "mouseMoved" else "none", self.buttons,
                     1 if kind != "mouseMoved" else 0)

    def resize(self, width, height):
        self.b.call("Emulation.setDeviceMetricsOverride",
                    {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def screenshot_png(self):
        return base64.b64decode(self.b.call("Page.captureScreenshot", {"format": "png"})["data"])

    def close(self):
        self.b.close()


# -- a WebSocket client, enough for the BiDi agent on this machine

class WebSocket:
    def __init__(self, host, port, path, timeout=30):
        self.sock = socket.create_connection((host, port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {path} HTTP/1.1\r\nHost: {host}:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
                          .encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise DriverError("the BiDi agent closed the connection at the handshake")
            head += chunk
        status, self.buf = head.split(b"\r\n\r\n", 1)
        if b" 101 " not in status.split(b"\r\n", 1)[0]:
            raise DriverError(f"the BiDi agent refused the connection: {status.splitlines()[0]!r}")

    def send(self, text):
        data = text.encode()
        head = bytes([0x81])
        n = len(data)
        if n < 126:
            head += bytes([0x80 | n])
        elif n < 1 << 16:
            head += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", n)
        mask = os.urandom(4)
        body = bytes(b ^ mask[i % 4] for i, b in enumerate(data)) if n < 4096 else \
            (int.from_bytes(data, "big") ^ int.from_bytes((mask * (n // 4 + 1))[:n], "big")).to_bytes(n, "big")
        self.sock.sendall(head + mask + body)

    def _take(self, n, deadline):
        while len(self.buf) < n:
            self.sock.settimeout(max(deadline - time.monotonic(), 0.01))
            try:
                chunk = self.sock.recv(1 << 20)
            except socket.timeout:
                raise DriverError("the browser did not answer in time") from None
            if not chunk:
                raise DriverError("the browser closed the connection")
            self.buf += chunk
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def recv(self, deadline):
        message = b""
        while True:
            b0, b1 = self._take(2, deadline)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._take(2, deadline))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._take(8, deadline))[0]
            payload = self._take(n, deadline)
            opcode = b0 & 0x0F
            if opcode == 8:
                raise DriverError("the browser closed the connection")
            if opcode == 9:  # ping
                continue
            message += payload
            if b0 & 0x80:
                return message.decode()

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def stop_process(proc):
    if proc.poll() is None:
        os.killpg(proc.pid, signal.SIGTERM)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()


# -- Firefox

class Firefox(Driver):
    name = "firefox"

    def __init__(self, width, height, log_path=None):
        if not os.access(FIREFOX, os.X_OK):
            raise Missing(f"{FIREFOX} is missing")
        self.profile = tempfile.mkdtemp(prefix="hv-firefox-")
        prefs = {
            # Sound without a gesture, as Chromium's --autoplay-policy.
            "media.autoplay.default": 0, "media.autoplay.blocking_policy": 0,
            "browser.shell.checkDefaultBrowser": False, "datareporting.policy.dataSubmissionEnabled": False,
            "toolkit.telemetry.reportingpolicy.firstRun": False, "app.update.disabledForTesting": True,
            "browser.aboutwelcome.enabled": False, "browser.startup.homepage_override.mstone": "ignore",
        }
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for k, v in prefs.items():
                f.write(f"user_pref({json.dumps(k)}, {json.dumps(v)});\n")
        port = free_port()
        self.log = open(log_path or os.devnull, "w")
        env = dict(os.environ, TZ="UTC", MOZ_HEADLESS="1")
        # Firefox sounds only on an audio server: a private one with a sink of nothing.
        self.pulse = None
        if shutil.which("pulseaudio"):
            run = os.path.join(self.profile, "pulse")
            os.mkdir(run)
            socket_path = os.path.join(run, "native")
            env.update(XDG_RUNTIME_DIR=run, PULSE_RUNTIME_PATH=run, PULSE_SERVER="unix:" + socket_path)
            self.pulse = subprocess.Popen(
                ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
                 "--high-priority=no", "--realtime=no", "-L",
                 f"module-native-protocol-unix socket={socket_path} auth-anonymous=1", "-L", "module-null-sink"],
                env=dict(env, HOME=run), stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                start_new_session=True)
            deadline = time.monotonic() + 10
            while not os.path.exists(socket_path) and time.monotonic() < deadline and self.pulse.poll() is None:
                time.sleep(0.05)
        self.proc = subprocess.Popen([FIREFOX, "--headless", "--no-remote", "--profile", self.profile,
                                      f"--remote-debugging-port={port}", "--remote-allow-hosts=127.0.0.1",
                                      f"--width={width}", f"--height={height}", "about:blank"],
                                     stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log, env=env,
                                     start_new_session=True)
        self.ws = None
        deadline = time.monotonic() + 60
        while self.ws is None:
            try:
                self.ws = WebSocket("127.0.0.1", port, "/session")
            except (OSError, DriverError):
                if self.proc.poll() is not None or time.monotonic() > deadline:
                    self.close()
                    raise DriverError(f"firefox did not open its BiDi agent (see {log_path})") from None
                time.sleep(0.2)
        self.next_id = 0
        self.events = []
        self.call("session.new", {"capabilities": {"alwaysMatch": {"acceptInsecureCerts": True}}})
        self.context = self.call("browsingContext.getTree", {})["contexts"][0]["context"]
        self.resize(width, height)

    def call(self, method, params, timeout=30):
        self.next_id += 1
        i = self.next_id
        self.ws.send(json.dumps({"id": i, "method": method, "params": params}))
        deadline = time.monotonic() + timeout
        while True:
            msg = json.loads(self.ws.recv(deadline))
            if msg.get("id") == i:
                if msg.get("type") == "error":
                    raise PageError(f"{method}: {msg.get('error')}: {msg.get('message')}")
                return msg.get("result", {})
            if msg.get("type") == "event":
                self.events.append(msg)

    def navigate(self, url):
        self.call("browsingContext.navigate", {"context": self.context, "url": url, "wait": "none"})

    def _evaluate_json(self, expression, timeout):
        r = self.call("script.evaluate", {"expression": expression, "target": {"context": self.context},
                                          "awaitPromise": True, "resultOwnership": "none",
                                          "userActivation": False}, timeout=timeout)
        if r.get("type") == "exception":
            d = r.get("exceptionDetails", {})
            raise PageError(f"{d.get('text', d)}")
        v = r.get("result", {})
        return v.get("value") if v.get("type") == "string" else None

    def _actions(self, source):
        self.call("input.performActions", {"context": self.context, "actions": [source]})

    def key(self, name):
        v = KEYS[name][4]
        self._actions({"type": "key", "id": "keyboard",
                       "actions": [{"type": "keyDown", "value": v}, {"type": "keyUp", "value": v}]})

    def mouse(self, kind, x, y, button="none"):
        acts = [{"type": "pointerMove", "x": round(x), "y": round(y), "origin": "viewport"}]
        if kind in ("down", "up"):
            acts.append({"type": "pointerDown" if kind == "down" else "pointerUp", "button": BUTTONS[button]})
        self._actions({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": acts})

    def resize(self, width, height):
        self.call("browsingContext.setViewport", {"context": self.context,
                                                  "viewport": {"width": width, "height": height},
                                                  "devicePixelRatio": 1})

    def screenshot_png(self):
        return base64.b64decode(self.call("browsingContext.captureScreenshot",
                                          {"context": self.context, "origin": "viewport"})["data"])

    def close(self):
        if self.ws:
            try:
                self.call("browser.close", {}, timeout=5)
            except (DriverError, OSError):
                pass
            self.ws.close()
            self.ws = None
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
        stop_process(self.proc)
        if self.pulse:
            stop_process(self.pulse)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


# -- WebKit: MiniBrowser on an X server of its own, through WebKitWebDriver

class WebKit(Driver):
    name = "webkit"

    def __init__(self, width, height, log_path=None):
        for path in (WEBKIT_DRIVER, MINIBROWSER):
            if not os.access(path, os.X_OK):
                raise Missing(f"{path} is missing")
        if not shutil.which("Xvfb"):
            raise Missing("Xvfb is missing (apt-get install xvfb)")
        self.log = open(log_path or os.devnull, "w")
        self.procs = []
        self.session = None
        read_fd, write_fd = os.pipe()
        # The screen larger than the largest page the tests ask for, and the window's frame.
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "2000x1400x24", "-nolisten",
                                 "tcp"], pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=self.log,
                                stderr=self.log, start_new_session=True)
        self.procs.append(xvfb)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            display = f.readline().strip()
        if not display:
            self.close()
            raise DriverError("Xvfb did not start for WebKit")
        self.port = free_port()
        env = dict(os.environ, TZ="UTC", DISPLAY=":" + display, GDK_BACKEND="x11", LIBGL_ALWAYS_SOFTWARE="1",
                   NO_AT_BRIDGE="1")
        env.pop("WAYLAND_DISPLAY", None)
        self.procs.append(subprocess.Popen([WEBKIT_DRIVER, f"--port={self.port}"], stdin=subprocess.DEVNULL,
                                           stdout=self.log, stderr=self.log, env=env, start_new_session=True))
        deadline = time.monotonic() + 30
        caps = {"capabilities": {"alwaysMatch": {"browserName": "MiniBrowser", "webkitgtk:browserOptions": {
            "binary": MINIBROWSER, "args": ["--automation", "--autoplay-policy=allow",
                                            "--enable-write-console-messages-to-stdout=true"]}}}}
        while self.session is None:
            try:
                self.session = self.request("POST", "/session", caps, timeout=60)["sessionId"]
            except (OSError, http.client.HTTPException):
                if time.monotonic() > deadline:
                    self.close()
                    raise DriverError(f"WebKitWebDriver did not start (see {log_path})") from None
                time.sleep(0.2)
        self.resize(width, height)

    def request(self, method, path, body=None, timeout=30):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            conn.request(method, path, json.dumps(body) if body is not None else None,
                         {"Content-Type": "application/json"})
            r = conn.getresponse()
            data = json.loads(r.read() or b"{}")
        except socket.timeout:
            raise DriverError("the browser did not answer in time") from None
        finally:
            conn.close()
        value = data.get("value")
        if r.status != 200:
            what = value.get("error") if isinstance(value, dict) else value
            message = value.get("message", "") if isinstance(value, dict) else ""
            raise PageError(f"{method} {path}: {what}: {message}")
        return value

    def s(self, path):
        return f"/session/{self.session}{path}"

    def navigate(self, url):
        # WebDriver's navigation waits for the load; the page's own start is waited for after it.
        self.request("POST", self.s("/url"), {"url": url}, timeout=60)

    def _evaluate_json(self, expression, timeout):
        script = ("const done = arguments[arguments.length - 1];"
                  f" {expression}.then(done, (e) => done({{hvError: String(e && e.stack || e)}}));")
        v = self.request("POST", self.s("/execute/async"), {"script": script, "args": []}, timeout=timeout)
        if isinstance(v, dict) and "hvError" in v:
            raise PageError(v["hvError"].splitlines()[0])
        return v

    def _actions(self, source):
        self.request("POST", self.s("/actions"), {"actions": [source]})

    def key(self, name):
        v = KEYS[name][4]
        self._actions({"type": "key", "id": "keyboard",
                       "actions": [{"type": "keyDown", "value": v}, {"type": "keyUp", "value": v}]})

    def mouse(self, kind, x, y, button="none"):
        if button == "right":
            # WebKitWebDriver releases every button as the left one, and the right one
            # stays held for WebKit: the right button's press and release are the page's
            # own events, where the pointer is.
            down = kind == "down"
            self.evaluate(f"(() => {{ const at = {{clientX: {x}, clientY: {y}, bubbles: true, button: 2,"
                          f" buttons: {2 if down else 0}}};"
                          f" document.elementFromPoint({x}, {y}).dispatchEvent(new MouseEvent("
                          f"'{'mousedown' if down else 'mouseup'}', at)); return true; }})()")
            return
        acts = [{"type": "pointerMove", "x": round(x), "y": round(y), "origin": "viewport", "duration": 0}]
        if kind in ("down", "up"):
            acts.append({"type": "pointerDown" if kind == "down" else "pointerUp", "button": BUTTONS[button]})
        self._actions({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": acts})

    def resize(self, width, height):
        # WebDriver sizes the window: the viewport is that less the window's own parts.
        for _ in range(3):
            inner = self.evaluate("[window.innerWidth, window.innerHeight, window.outerWidth, window.outerHeight]")
            if inner[:2] == [width, height]:
                return
            rect = self.request("GET", self.s("/window/rect"))
            self.request("POST", self.s("/window/rect"), {"width": width + rect["width"] - inner[0],
                                                          "height": height + rect["height"] - inner[1]})
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline:
                if self.evaluate(f"window.innerWidth === {width} && window.innerHeight === {height}"):
                    return
                time.sleep(0.05)

    def screenshot_png(self):
        return base64.b64decode(self.request("GET", self.s("/screenshot"), timeout=60))

    def close(self):
        if self.session:
            try:
                self.request("DELETE", self.s(""), timeout=10)
            except (DriverError, OSError, http.client.HTTPException):
                pass
            self.session = None
        for p in reversed(self.procs):
            stop_process(p)
        self.procs = []
        self.log.close()
