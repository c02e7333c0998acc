/*
 * Fits a centred 4:3 picture into a window and maps window points back to screen pixels.
 */
#include "host/letterbox.hpp"

#include <algorithm>
#include <cstdint>

namespace hv {

Placement place_picture(int window_w, int window_h, int screen_w, int screen_h) {
  Placement p;
  if (window_w <= 0 || window_h <= 0 || screen_w <= 0 || screen_h <= 0) return p;
  int w = 0, h = 0;
  // Compares the shapes by cross products, without fractions. A 1000 x 600 window is wider than
  // 4:3: h is 600, w is 800, and bars of 100 remain at each side.
  if (static_cast<long long>(window_w) * 3 >= static_cast<long long>(window_h) * 4) {
    h = window_h;
    w = std::min(window_w, (8 * window_h + 3) / 6);  // 4h/3, rounded
  } else {
    w = window_w;
    h = std::min(window_h, (6 * window_w + 4) / 8);  // 3w/4, rounded
  }
  const int x = (window_w - w) / 2, y = (window_h - h) / 2;
  p.area = Rect{x, y, x + w - 1, y + h - 1};
  p.step_x = std::max(1, w / screen_w);
  p.step_y = std::max(1, h / screen_h);
  return p;
}

Point window_to_screen(const Placement& p, int screen_w, int screen_h, int wx, int wy) {
  Point s;
  if (p.empty()) return s;
  const Rect& a = p.area;
  // Clamping gives points in the bars the nearest edge pixel.
  s.x = static_cast<int>(std::clamp<std::int64_t>(floor_div(std::int64_t{wx - a.x0} * screen_w, a.width()), 0, screen_w - 1));
  s.y = static_cast<int>(std::clamp<std::int64_t>(floor_div(std::int64_t{wy - a.y0} * screen_h, a.height()), 0, screen_h - 1));
  return s;
}

WindowSize default_window_size(int usable_w, int usable_h) {
  // A 4:3 size within nine tenths of the usable area, but at least 320 x 240: 1920 x 1080 gives k
  // = 324, so 1296 x 972.
  const long long k = std::max(80LL, std::min(9LL * usable_w / 40, 9LL * usable_h / 30));
  return WindowSize{static_cast<int>(4 * k), static_cast<int>(3 * k)};
}

}  // namespace hv
