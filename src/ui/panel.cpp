/*
 * Draws panels and highlights into the machine's framebuffer and brings back what they covered. A
 * SavedRect copies its pixels on construction, so it must be made before the drawing starts.
 * Restoring leaves the copy intact and can be repeated.
 */
#include "ui/panel.hpp"

#include <algorithm>

#include "machine/draw.hpp"
#include "machine/draw_parts.hpp"
#include "machine/machine.hpp"

namespace hv {

void bevel_frame(int x1, int y1, int x2, int y2, std::uint8_t light, std::uint8_t dark) {
  line_in(x1, y1, x2, y1, light);
  line_in(x1, y1 + 1, x1, y2 - 1, light);
  line_in(x1 + 1, y1 + 1, x2 - 1, y1 + 1, light);
  line_in(x1 + 1, y1 + 2, x1 + 1, y2 - 2, light);
  line_in(x1, y2, x2, y2, dark);
  // Runs up to y1 over the light top line, so the outer top right corner ends dark.
  line_in(x2, y2, x2, y1, dark);
  line_in(x1 + 1, y2 - 1, x2 - 1, y2 - 1, dark);
  line_in(x2 - 1, y2 - 2, x2 - 1, y1 + 2, dark);
}

void draw_panel(int x1, int y1, int x2, int y2) {
  hide_pointer();
  machine().fb.fill(x1, y1, x2, y2, panel_face);
  bevel_frame(x1, y1, x2, y2, panel_light, panel_dark);
}

// A second call with the same rectangle and mask undoes the first.
void xor_rect(int x1, int y1, int x2, int y2, std::uint8_t mask) {
  Framebuffer& fb = machine().fb;
  hide_pointer();
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) fb.xor_pixel(x, y, mask);
}

SavedRect::SavedRect(int x1, int y1, int x2, int y2) {
  const Framebuffer& fb = machine().fb;
  x0_ = std::max(x1, 0);
  y0_ = std::max(y1, 0);
  const int xe = std::min(x2, fb.width() - 1), ye = std::min(y2, fb.height() - 1);
  // Wholly off the screen: pixels_ stays empty, which restore() takes as nothing to do.
  if (xe < x0_ || ye < y0_) return;
  width_ = xe - x0_ + 1;
  height_ = ye - y0_ + 1;
  pixels_.reserve(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  for (int y = y0_; y <= ye; ++y)
    for (int x = x0_; x <= xe; ++x) pixels_.push_back(fb.at(x, y));
}

void SavedRect::restore() const {
  if (pixels_.empty()) return;
  Framebuffer& fb = machine().fb;
  hide_pointer();
  std::size_t i = 0;
  // Must walk row by row as the constructor did, since i only counts up.
  for (int y = y0_; y < y0_ + height_; ++y)
    for (int x = x0_; x < x0_ + width_; ++x) fb.set(x, y, pixels_[i++]);
}

}  // namespace hv
