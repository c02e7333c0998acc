// The probe's part that speaks to the X server itself.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

// The X server's answer to a refused update, for the last request the window sent:
// the process's own error handler is given it, as Xlib would give it.
bool refuse_last_request() {
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; id < 64 && !window; ++id) window = SDL_GetWindowFromID(id);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* d = info.info.x11.display;
  const XErrorHandler handler = XSetErrorHandler(nullptr);
  XSetErrorHandler(handler);
  // Xlib counts requests sent through XCB the next time it uses the connection.
  XFlush(d);
  XErrorEvent e{};
  e.display = d;
  e.serial = NextRequest(d) - 1;
  e.error_code = BadAlloc;
  e.request_code = X_PutImage;
  return handler && handler(d, &e) == 0;
}

