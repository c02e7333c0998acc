/*
 * Gets the window's Wayland connection from SDL and reads the error libwayland keeps on it; no
 * window or another driver counts as not lost.
 */
#include "host/sdl/wayland/wayland_display.hpp"

#include <SDL_syswm.h>
#include <wayland-client.h>

namespace hv {

bool wayland_display_lost(SDL_Window* window) {
  if (window == nullptr) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return false;
  return info.info.wl.display != nullptr && wl_display_get_error(info.info.wl.display) != 0;
}

}  // namespace hv
