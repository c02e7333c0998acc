"""A small DevTools-protocol client for Debian's headless Chromium.

The browser is started with --remote-debugging-pipe: messages are JSON texts ended
by a NUL byte, read from file descriptor 4 and written to file descriptor 3 of the
browser, so no WebSocket and no open port are needed.
"""

import fcntl
import json
import os
import select
import shutil
import subprocess
import tempfile
import time

CHROMIUM = os.environ.get("HV_CHROMIUM", "/usr/bin/chromium")


class CdpError(RuntimeError):
    pass


class PageError(CdpError):
    """The page's own answer: an expression threw, or a command found nothing to act on
    (as between two documents). The browser itself is fine."""


def poll_true(evaluate, expression, timeout):
    """Evaluates the expression until it is true, or the deadline: whether it held, and
    the last error. One that throws, or a page with no context to evaluate in, is not
    there yet."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            if evaluate(expression, timeout=max(deadline - time.monotonic(), 1)):
                return True, None
            last_error = None
        except PageError as e:
            last_error = e
        if time.monotonic() >= deadline:
            return False, last_error
        time.sleep(0.05)


class Browser:
    def __init__(self, width=960, height=720, log_path=None):
        if not os.access(CHROMIUM, os.X_OK):
            raise CdpError(f"{CHROMIUM} is missing: install it with 'apt-get install chromium'")
        self.profile = tempfile.mkdtemp(prefix="hv-chromium-")
        to_browser_r, to_browser_w = os.pipe()
        from_browser_r, from_browser_w = os.pipe()
        # Out of the way of 3 and 4, which the browser expects.
        child_r = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10)
        child_w = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)
        os.close(to_browser_r)
        os.close(from_browser_w)

        def into_place():
            os.dup2(child_r, 3)
            os.dup2(child_w, 4)

        args = [
            CHROMIUM, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-default-apps", "--no-default-browser-check", "--mute-audio",
            "--autoplay-policy=no-user-gesture-required",
            f"--window-size={width},{height}", f"--user-data-dir={self.profile}",
            "--remote-debugging-pipe",
        ]
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        args.append("about:blank")
        self.log = open(log_path or os.devnull, "w")
        self.proc = subprocess.Popen(args, pass_fds=(3, 4, child_r, child_w), preexec_fn=into_place,
                                     stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                     start_new_session=True)
        os.close(child_r)
        os.close(child_w)
        self.out = to_browser_w
        self.inp = from_browser_r
        self.buf = b""
        self.next_id = 0
        self.events = []
        self.session = None

    # -- protocol

    def _send(self, method, params, session):
        self.next_id += 1
        msg = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        data = json.dumps(msg).encode() + b"\0"
        while data:
            data = data[os.write(self.out, data):]
        return self.next_id

    def _recv(self, deadline):
        while b"\0" not in self.buf:
            left = deadline - time.monotonic()
            if left <= 0:
                raise CdpError("the browser did not answer in time")
            ready, _, _ = select.select([self.inp], [], [], left)
            if not ready:
                continue
            chunk = os.read(self.inp, 1 << 20)
            if not chunk:
                raise CdpError("the browser closed the pipe")
            self.buf += chunk
        msg, self.buf = self.buf.split(b"\0", 1)
        return json.loads(msg)

    def call(self, method, params=None, session=True, timeout=30):
        sid = self.session if session is True else session
        i = self._send(method, params, sid)
        deadline = time.monotonic() + timeout
        while True:
            msg = self._recv(deadline)
            if msg.get("id") == i:
                if "error" in msg:
                    # A command the page could not carry out, as evaluating while it navigates.
                    raise PageError(f"{method}: {msg['error'].get('message', msg['error'])}")
                return msg.get("result", {})
            if "method" in msg:
                self.events.append(msg)

    # -- a page

    def open_page(self):
        targets = self.call("Target.getTargets", session=None)["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.call("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True},
                                 session=None)["sessionId"]
        self.call("Page.enable")
        self.call("Runtime.enable")

    def navigate(self, url):
        self.call("Page.navigate", {"url": url})

    def evaluate(self, expression, timeout=30):
        r = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True},
                      timeout=timeout)
        if "exceptionDetails" in r:
            d = r["exceptionDetails"]
            what = d.get("exception", {}).get("description") or d.get("text", "")
            raise PageError(f"{expression}: {what.splitlines()[0] if what else d}")
        return r["result"].get("value")

    def wait_for(self, expression, timeout=30):
        """Evaluates the expression until it is true; fails at the deadline, naming the
        last error."""
        held, last_error = poll_true(self.evaluate, expression, timeout)
        if not held:
            raise CdpError(f"waited {timeout} s in vain for {expression}" + (f" (last: {last_error})" if last_error else ""))

    def console(self):
        """Console lines the page printed so far."""
        lines = []
        for e in self.events:
            if e.get("method") == "Runtime.consoleAPICalled":
                lines.append(" ".join(str(a.get("value", a.get("description", ""))) for a in e["params"]["args"]))
        return lines

    # -- input, as a person gives it

    def key(self, code, key, text="", modifiers=0, windows_code=0):
        base = {"code": code, "key": key, "modifiers": modifiers, "windowsVirtualKeyCode": windows_code}
        down = dict(base, type="keyDown" if text else "rawKeyDown")
        if text:
            down["text"] = text
            down["unmodifiedText"] = text
        self.call("Input.dispatchKeyEvent", down)
        self.call("Input.dispatchKeyEvent", dict(base, type="keyUp"))

    def mouse(self, kind, x, y, button="none", buttons=0, clicks=0):
        self.call("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": button, "buttons": buttons,
                                               "clickCount": clicks})

    def click(self, x, y):
        self.mouse("mouseMoved", x, y)
        self.mouse("mousePressed", x, y, "left", 1, 1)
        self.mouse("mouseReleased", x, y, "left", 0, 1)

    def close(self):
        try:
            self.call("Browser.close", session=None, timeout=5)
        except (CdpError, OSError):
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, 9)
            self.proc.wait()
        for fd in (self.out, self.inp):
            try:
                os.close(fd)
            except OSError:
                pass
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
