// Built without Wayland's client library: the seat cannot be asked before SDL starts.
#include "host/sdl/wayland/wayland_seat.hpp"

namespace hv {

std::optional<bool> wayland_seat_has_keyboard() { return std::nullopt; }

}  // namespace hv
