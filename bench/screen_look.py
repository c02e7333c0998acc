"""A fast look at an X screen for the benches: one connection kept open, the whole
root window read with XGetImage and hashed (about a millisecond a look, where
starting xwd each time takes some 30 ms)."""
import ctypes
import ctypes.util
import hashlib
import time

_x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_x.XOpenDisplay.restype = ctypes.c_void_p
_x.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x.XDefaultRootWindow.restype = ctypes.c_ulong
_x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x.XDisplayWidth.argtypes = _x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x.XCloseDisplay.argtypes = [ctypes.c_void_p]


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as the bench reads them.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int)]


_x.XGetImage.restype = ctypes.POINTER(_XImage)
_x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                         ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]

_ALL_PLANES = 0xFFFFFFFF
_Z_PIXMAP = 2


class Screen:
    def __init__(self, display):
        self.dpy = _x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")
        self.root = _x.XDefaultRootWindow(self.dpy)
        self.w, self.h = _x.XDisplayWidth(self.dpy, 0), _x.XDisplayHeight(self.dpy, 0)

    def look(self):
        """A hash of the whole screen's pixels."""
        img = _x.XGetImage(self.dpy, self.root, 0, 0, self.w, self.h, _ALL_PLANES, _Z_PIXMAP)
        if not img:
            raise RuntimeError("XGetImage failed")
        try:
            n = img.contents.bytes_per_line * img.contents.height
            return hashlib.sha1(ctypes.string_at(img.contents.data, n)).digest()
        finally:
            _x.XDestroyImage(img)

    def close(self):
        _x.XCloseDisplay(self.dpy)


def first_frame_ms(display, start_ns, blank, within_s=10):
    """Milliseconds from start_ns (a monotonic_ns at exec) to the first look at the
    screen that is not blank and is the same at the next look: a frame drawn to its
    end. None when none comes within within_s seconds."""
    screen = Screen(display)
    try:
        prev = None
        while time.monotonic_ns() - start_ns < within_s * 1e9:
            t = time.monotonic_ns()
            h = screen.look()
            if prev and prev[1] != blank and prev[1] == h:
                return (prev[0] - start_ns) / 1e6
            prev = (t, h)
        return None
    finally:
        screen.close()
