// SDL's Wayland driver tells of a compositor that went away only by a quit event, as
// if the user had closed the window; the program must end as without its display.
#pragma once

#include <SDL.h>

namespace hv {

// Whether the window is on Wayland and its connection to the compositor has failed.
bool wayland_display_lost(SDL_Window* window);

}  // namespace hv
