// Built without Xlib: the window is SDL's alone, as on any driver but X11. Every
// answer here is the one the X11 calls give on another driver, but for the window
// manager, which cannot be asked: full screen is then SDL's own, as elsewhere.
#include <string>

#include "host/sdl/x11/x11_bands.hpp"
#include "host/sdl/x11/x11_desktop.hpp"

namespace hv {

void x_watch_updates(std::shared_ptr<SentUpdates>) {}
void watch_x_connection(const std::string&, int, void (*)()) {}
void x_watch_window(SDL_Window*) {}
bool x_window_exists(unsigned long) { return false; }
void x_watch_foreign_window(SDL_Window*) {}
bool x_pointer_motion(const SDL_SysWMmsg*, int&, int&) { return false; }
void x_note_event(const SDL_SysWMmsg*) {}
bool x_window_destroyed() { return false; }
void x_tell_destroyed_window_hidden(SDL_Window*) {}
int x_pick_visual(std::string&) { return 0; }

int x_connection(SDL_Window*, bool& queued) {
  queued = false;
  return -1;
}

bool x_window_size(SDL_Window*, int&, int&) { return false; }
bool x_manager_does_full_screen(SDL_Window*) { return true; }
bool x_hold_screen_saver(SDL_Window*, bool) { return false; }
int x_full_screen_state(SDL_Window*) { return -1; }
void x_ask_full_screen(SDL_Window*, bool) {}
bool x_letter_key_down(SDL_Window*, char) { return false; }

struct SurfaceShow::X {};

SurfaceShow::SurfaceShow() = default;
SurfaceShow::~SurfaceShow() = default;

void SurfaceShow::show(SDL_Window* window, SDL_Surface*, std::span<const SDL_Rect> rects) {
  SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
}

void SurfaceShow::close() {}
bool SurfaceShow::open_bands(SDL_Window*, Uint32&, Uint32&, Uint32&) { return false; }

std::uint32_t* SurfaceShow::band(int, int, std::size_t&) { return nullptr; }
void SurfaceShow::put_band(int, int) {}
void SurfaceShow::show_bands() {}
int SurfaceShow::band_pixels() { return 0; }

}  // namespace hv
