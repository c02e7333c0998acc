// Built without Wayland's client library: the seat cannot be asked before SDL starts,
// and SDL's quit is all it tells of a compositor gone.
#include "host/sdl/wayland/wayland_display.hpp"
#include "host/sdl/wayland/wayland_seat.hpp"

namespace hv {

std::optional<bool> wayland_seat_has_keyboard() { return std::nullopt; }
bool wayland_display_lost(SDL_Window*) { return false; }

}  // namespace hv
