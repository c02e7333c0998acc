/*
 * The picture is fitted into the window at 4:3 and centred, and window pixels are mapped back to
 * screen pixels through the same placement.
 */
#include "platform/letterbox.hpp"

#include <algorithm>

namespace hv {

namespace {

int floor_div(long long a, long long b) {
  long long q = a / b;
  if (a % b != 0 && (a < 0) != (b < 0)) --q;
  return static_cast<int>(q);
}

}  // namespace

Placement place_picture(int window_w, int window_h, int screen_w, int screen_h) {
  Placement p;
  if (window_w <= 0 || window_h <= 0 || screen_w <= 0 || screen_h <= 0) return p;
  // Compares the shapes without division: 1000 x 600 gives 3000 >= 2400, so the height limits, w
  // is 4803 / 6 = 800 and x is 100.
  if (static_cast<long long>(window_w) * 3 >= static_cast<long long>(window_h) * 4) {
    p.h = window_h;
    p.w = std::min(window_w, (8 * window_h + 3) / 6);  // 4h/3, rounded
  } else {
    p.w = window_w;
    p.h = std::min(window_h, (6 * window_w + 4) / 8);  // 3w/4, rounded
  }
  p.x = (window_w - p.w) / 2;
  p.y = (window_h - p.h) / 2;
  p.step_x = std::max(1, p.w / screen_w);
  p.step_y = std::max(1, p.h / screen_h);
  return p;
}

ScreenPoint window_to_screen(const Placement& p, int screen_w, int screen_h, int wx, int wy) {
  ScreenPoint s;
  if (p.empty()) return s;
  // A point outside the picture counts as the nearest edge pixel.
  s.x = std::clamp(floor_div(static_cast<long long>(wx - p.x) * screen_w, p.w), 0, screen_w - 1);
  s.y = std::clamp(floor_div(static_cast<long long>(wy - p.y) * screen_h, p.h), 0, screen_h - 1);
  return s;
}

// The largest whole multiple that fits, at least 1: 1920 x 1000 gives min(3, 2) = 2.
int default_window_scale(int usable_w, int usable_h) { return std::max(1, std::min(usable_w / 640, usable_h / 480)); }

}  // namespace hv
