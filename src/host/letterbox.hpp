// Where the screen's 4:3 picture goes in a window, and back from the window to the
// screen. Pure arithmetic, so that every window size can be checked in a table.
#pragma once

#include "seam/geometry.hpp"

namespace hv {

struct Placement {
  Rect area;                   // the picture inside the window, in window pixels
  int step_x = 1, step_y = 1;  // the whole-number nearest-neighbour step before the smooth one
  bool empty() const { return area.empty(); }
};

// The largest 4:3 picture that fits the window, centred, for a screen of
// screen_w x screen_h pixels (640 x 350 is stretched to 4:3 as on a monitor of its day).
Placement place_picture(int window_w, int window_h, int screen_w, int screen_h);

// The screen pixel under a window pixel; outside the picture, the nearest edge pixel.
Point window_to_screen(const Placement& p, int screen_w, int screen_h, int wx, int wy);

struct WindowSize {
  int w = 0, h = 0;
};
// The default window: the largest 4:3 size within 90 % of the desktop's usable area
// in both directions, in whole steps of 4 x 3, and never less than 320 x 240.
WindowSize default_window_size(int usable_w, int usable_h);

}  // namespace hv
