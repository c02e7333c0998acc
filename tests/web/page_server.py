"""The page served from its folder on a free port of 127.0.0.1, quietly, in a thread.
With server.offline set, it answers nothing: the connection closes, as a network
that has gone away would."""
import functools
import http.server
import threading


def serve(folder):
    class Quiet(http.server.SimpleHTTPRequestHandler):
        extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                              **{".wasm": "application/wasm", ".webmanifest": "application/manifest+json"})

        def log_message(self, *args):
            pass

        def do_GET(self):
            if self.server.offline:
                self.close_connection = True
                return
            super().do_GET()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=folder))
    server.offline = False
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server
