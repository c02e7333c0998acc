#include "host/sdl/x11/x11_desktop.hpp"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "host/sdl/x11/x11_bands.hpp"
#include "seam/quoted.hpp"

namespace hv {

namespace {

std::string lost_name;
int lost_code = 1;
void (*lost_hook)() = nullptr;
XErrorHandler earlier_handler = nullptr;
XID watched = None;
bool destroyed = false;
std::shared_ptr<SentUpdates> updates;

int on_x_error(Display* d, XErrorEvent* e) {
  if (watched != None && e->resourceid == watched && (e->error_code == BadWindow || e->error_code == BadDrawable)) {
    destroyed = true;
    return 0;
  }
  // A refused update of the window's pixels: SDL shows them from then on.
  if (updates != nullptr && updates->refuse(e->serial)) return 0;
  if (e->error_code == BadWindow) return 0;
  return earlier_handler ? earlier_handler(d, e) : 0;
}

int on_x_io_error(Display* d) {
  if (lost_hook) lost_hook();
  std::fprintf(stderr, "%s: lost the display %s\n", lost_name.c_str(), d ? shown_value(DisplayString(d)).c_str() : "");
  std::fflush(stderr);
  _exit(lost_code);
}

bool x_handles(SDL_Window* window, Display*& d, Window& w) {
  if (window == nullptr) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  d = info.info.x11.display;
  w = info.info.x11.window;
  return d != nullptr;
}

// The 32-bit items of a window's property of that type (none where it has no such
// property), at most `most` of them; nullopt when the property cannot be read.
std::optional<std::vector<unsigned long>> property_items(Display* d, Window w, Atom property, Atom of_type,
                                                         long most) {
  Atom type = None;
  int format = 0;
  unsigned long n = 0, left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, property, 0, most, False, of_type, &type, &format, &n, &left, &data) != Success) {
    if (data) XFree(data);
    return std::nullopt;
  }
  std::vector<unsigned long> items;
  // Xlib hands 32-bit items over as longs.
  if (type == of_type && format == 32) {
    const auto* words = reinterpret_cast<const unsigned long*>(data);
    items.assign(words, words + n);
  }
  if (data) XFree(data);
  return items;
}

bool holds(const std::optional<std::vector<unsigned long>>& items, Atom atom) {
  return items && std::find(items->begin(), items->end(), atom) != items->end();
}

// One window id held in a property of another, or None.
Window window_property(Display* d, Window w, Atom property) {
  const auto items = property_items(d, w, property, XA_WINDOW, 1);
  return items && items->size() == 1 ? static_cast<Window>(items->front()) : None;
}

// The pixel format SDL gives a window of that visual, read as SDL reads it: the
// depth as bits per pixel, but 24 as the server stores it, and alpha beside 32.
Uint32 sdl_format(Display* d, const XVisualInfo& v) {
  int bpp = v.depth;
  if (v.depth == 24) {
    int n = 0;
    if (XPixmapFormatValues* f = XListPixmapFormats(d, &n)) {
      for (int i = 0; i < n; ++i) {
        if (f[i].depth == 24) bpp = f[i].bits_per_pixel;
      }
      XFree(f);
    }
  }
  const auto rgb = static_cast<Uint32>(v.red_mask | v.green_mask | v.blue_mask);
  return SDL_MasksToPixelFormatEnum(bpp, static_cast<Uint32>(v.red_mask), static_cast<Uint32>(v.green_mask),
                                    static_cast<Uint32>(v.blue_mask), v.depth == 32 ? ~rgb : 0);
}

}  // namespace

int x_pick_visual(std::string& why) {
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && SDL_ISPIXELFORMAT_PACKED(mode.format)) return 0;
  if (SDL_getenv("SDL_VIDEO_X11_VISUALID")) return 0;  // chosen by the user
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return 0;
  XVisualInfo want{};
  want.screen = DefaultScreen(d);
  want.c_class = TrueColor;
  int n = 0;
  XVisualInfo* visuals = XGetVisualInfo(d, VisualScreenMask | VisualClassMask, &want, &n);
  // The most colour bits; of equals, the one without alpha.
  VisualID best = 0;
  std::size_t best_bits = 0;
  for (int i = 0; i < n; ++i) {
    const XVisualInfo& v = visuals[i];
    if (!SDL_ISPIXELFORMAT_PACKED(sdl_format(d, v))) continue;
    const std::size_t bits = std::bitset<64>(v.red_mask | v.green_mask | v.blue_mask).count();
    if (bits > best_bits || (bits == best_bits && v.depth != 32)) {
      best = v.visualid;
      best_bits = bits;
    }
  }
  if (visuals) XFree(visuals);
  const int depth = DefaultDepth(d, DefaultScreen(d));
  const std::string name = shown_value(DisplayString(d));
  XCloseDisplay(d);
  if (best == 0) {
    why = "the X screen " + name + " has depth " + std::to_string(depth) + " and no visual SDL can draw a window on";
    return -1;
  }
  setenv("SDL_VIDEO_X11_VISUALID", std::to_string(best).c_str(), 1);
  return 1;
}

void watch_x_connection(const std::string& program_name, int exit_code, void (*on_lost)()) {
  lost_name = program_name;
  lost_code = exit_code;
  lost_hook = on_lost;
  // Set before SDL starts its video: SDL's own handler then passes errors on to this
  // one, and SDL puts this one back when it quits, while its last messages to a
  // window already gone may still come back.
  XErrorHandler before = XSetErrorHandler(on_x_error);
  if (before != on_x_error) earlier_handler = before;
  XSetIOErrorHandler(on_x_io_error);
}

void x_watch_updates(std::shared_ptr<SentUpdates> watched_updates) { updates = std::move(watched_updates); }

void x_watch_window(SDL_Window* window) {
  Display* d = nullptr;
  Window w = None;
  watched = x_handles(window, d, w) ? w : None;
  // Every X event then comes as an SDL event too: the only way SDL tells of a DestroyNotify.
  if (watched != None) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool x_window_exists(unsigned long id) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return false;
  // A window that is not there is a BadWindow, which the handler above lets pass.
  XWindowAttributes a{};
  const bool there = XGetWindowAttributes(d, static_cast<Window>(id), &a) != 0;
  XCloseDisplay(d);
  return there;
}

void x_watch_foreign_window(SDL_Window* window) {
  Display* d = nullptr;
  Window w = None;
  if (!x_handles(window, d, w)) return;
  XSelectInput(d, w, StructureNotifyMask | ExposureMask);
  XFlush(d);
}

bool x_pointer_motion(const SDL_SysWMmsg* msg, int& x, int& y) {
  if (msg == nullptr || msg->subsystem != SDL_SYSWM_X11 || msg->msg.x11.event.type != MotionNotify) return false;
  x = msg->msg.x11.event.xmotion.x_root;
  y = msg->msg.x11.event.xmotion.y_root;
  return true;
}

void x_note_event(const SDL_SysWMmsg* msg) {
  if (msg == nullptr || msg->subsystem != SDL_SYSWM_X11 || watched == None) return;
  const XEvent& e = msg->msg.x11.event;
  if (e.type == DestroyNotify && e.xdestroywindow.window == watched) destroyed = true;
}

bool x_window_destroyed() { return destroyed; }

void x_tell_destroyed_window_hidden(SDL_Window* window) {
  Display* d = nullptr;
  Window w = None;
  if (!x_handles(window, d, w)) return;
  XEvent e{};
  e.xunmap.type = UnmapNotify;
  e.xunmap.display = d;
  e.xunmap.event = w;
  e.xunmap.window = w;
  XPutBackEvent(d, &e);
}

int x_connection(SDL_Window* window, bool& queued) {
  Display* d = nullptr;
  Window w = None;
  queued = false;
  if (!x_handles(window, d, w)) return -1;
  queued = XEventsQueued(d, QueuedAlready) > 0;
  return ConnectionNumber(d);
}

bool x_letter_key_down(SDL_Window* window, char letter) {
  Display* d = nullptr;
  Window w = None;
  if (!x_handles(window, d, w)) return false;
  // A Latin-1 letter's keysym is its code.
  const KeyCode code = XKeysymToKeycode(d, static_cast<KeySym>(static_cast<unsigned char>(letter)));
  char keys[32] = {};
  if (code == 0 || !XQueryKeymap(d, keys)) return false;
  return (keys[code / 8] >> (code % 8)) & 1;
}

bool x_window_size(SDL_Window* window, int& w, int& h) {
  Display* d = nullptr;
  Window xw = None;
  if (!x_handles(window, d, xw)) return false;
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, xw, &a)) return false;
  w = a.width;
  h = a.height;
  return true;
}

bool x_manager_does_full_screen(SDL_Window* window) {
  Display* d = nullptr;
  Window xw = None;
  if (!x_handles(window, d, xw)) return false;
  // A running manager names a window of its own, which names itself again.
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  const Window root = DefaultRootWindow(d);
  const Window wm = window_property(d, root, check);
  if (wm == None || window_property(d, wm, check) != wm) return false;
  const Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
  const Atom full = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
  return holds(property_items(d, root, supported, XA_ATOM, 4096), full);
}

bool x_hold_screen_saver(SDL_Window* window, bool hold) {
  Display* d = nullptr;
  Window xw = None;
  if (!x_handles(window, d, xw)) return false;
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XScreenSaverQueryExtension(d, &event, &error) || !XScreenSaverQueryVersion(d, &major, &minor) ||
      (major == 1 && minor < 1)) {
    return true;  // a server without it: nothing to hold
  }
  XScreenSaverSuspend(d, hold ? True : False);
  XFlush(d);
  return true;
}

int x_full_screen_state(SDL_Window* window) {
  Display* d = nullptr;
  Window xw = None;
  if (!x_handles(window, d, xw)) return -1;
  const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
  const Atom full = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
  const auto items = property_items(d, xw, state, XA_ATOM, 64);
  if (!items) return -1;
  return holds(items, full) ? 1 : 0;
}

void x_ask_full_screen(SDL_Window* window, bool on) {
  Display* d = nullptr;
  Window xw = None;
  if (!x_handles(window, d, xw)) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xw;
  e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
  e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False));
  e.xclient.data.l[3] = 1;  // from a normal application
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
  XFlush(d);
}

}  // namespace hv
