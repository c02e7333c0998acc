// Built without Wayland's client library: every window is SDL's to draw.
#include "host/sdl/wayland/wl_shm_show.hpp"

namespace hv {

struct WaylandShow::W {};

WaylandShow::WaylandShow() = default;
WaylandShow::~WaylandShow() = default;
Uint32 WaylandShow::window_flags() { return 0; }
void WaylandShow::window_made(Uint32 /*flags*/) {}
bool WaylandShow::open(SDL_Window* /*window*/) { return false; }
void WaylandShow::close() {}
bool WaylandShow::fresh(int /*w*/, int /*h*/) { return false; }
std::uint32_t* WaylandShow::pixels(std::size_t& /*pitch*/) { return nullptr; }
void WaylandShow::show(std::span<const Rect> /*rects*/) {}
int WaylandShow::wait_fd(bool& queued) {
  queued = false;
  return -1;
}
void WaylandShow::done_waiting() {}

}  // namespace hv
