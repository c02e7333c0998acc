"""The page served from its folder on a free port of 127.0.0.1, quietly, in a thread.
With server.offline set, it answers nothing: the connection closes, as a network
that has gone away would. With head, the page's index.html carries that script first in its head, for an
engine that cannot run a script of its own before the page's."""
import functools
import http.server
import threading


# A script for the page's head: its clock reads start_ms when the page loads, in UTC,
# and runs on from there.
def clock_shift(start_ms):
    return CLOCK_SHIFT % start_ms


CLOCK_SHIFT = """
(() => {
  const RealDate = Date, shift = %d - RealDate.now();
  class ShiftedDate extends RealDate {
    constructor(...a) { if (a.length === 0) super(RealDate.now() + shift); else super(...a); }
    static now() { return RealDate.now() + shift; }
  }
  window.Date = ShiftedDate;
})();
"""


def serve(folder, head=None):
    class Quiet(http.server.SimpleHTTPRequestHandler):
        extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                              **{".wasm": "application/wasm", ".webmanifest": "application/manifest+json"})

        def do_GET(self):
            if self.server.offline:
                self.close_connection = True
                return
            if head is None or self.path.split("?", 1)[0] not in ("/", "/index.html"):
                return super().do_GET()
            with open(self.translate_path("/index.html"), "rb") as f:
                page = f.read().replace(b"<head>", b"<head>\n<script>" + head.encode() + b"</script>", 1)
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            self.wfile.write(page)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=folder))
    server.offline = False
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server
