// SDL 2.26's Wayland driver crashes (in libxkbcommon) when a keyboard appears on a seat
// that had none when the video started, as an on-screen or remote keyboard (wtype,
// a VNC server) comes with a key already held: it looks the key up in a layout it
// has not been told yet. A keyboard there from the start is safe.
#pragma once

#include <optional>

namespace hv {

// Whether a seat of the Wayland compositor in the environment has a keyboard now;
// nullopt when no compositor answers.
std::optional<bool> wayland_seat_has_keyboard();

}  // namespace hv
