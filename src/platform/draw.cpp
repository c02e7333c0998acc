/*
 * Lines are stepped along their longer axis with an integer error sum, and a box is four such
 * lines run from corner to corner in fore_colour.
 */
#include "platform/draw.hpp"

#include <cstdlib>

#include "platform/machine.hpp"
#include "platform/screen.hpp"

namespace hv {

void line_in(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  Framebuffer& fb = machine().fb;
  hide_pointer();
  const int dx = x2 - x1, dy = y2 - y1;
  const int adx = std::abs(dx), ady = std::abs(dy);
  const int n = adx > ady ? adx : ady;
  const int sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
  int x = x1, y = y1;
  // Starting at minus half the length centres the side steps: for dx 4 and dy 1, e goes -2, -1, 0,
  // 1, so three pixels lie on the first row and two on the next.
  int e = -(n / 2);
  if (adx >= ady) {
    for (int i = 0; i < n; ++i) {
      fb.set(x, y, colour);
      x += sx;
      e += ady;
      if (e > 0) {
        e -= n;
        y += sy;
      }
    }
  } else {
    // The step in x depends on its direction, so a line and its reverse may differ.
    for (int i = 0; i < n; ++i) {
      fb.set(x, y, colour);
      y += sy;
      e += adx;
      if ((dx >= 0 && e > 0) || (dx < 0 && e >= 0)) {
        e -= n;
        x += sx;
      }
    }
  }
  // The loops stop one short, so this sets the end point, or the single pixel when both ends
  // coincide.
  fb.set(x, y, colour);
}

void draw_line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  line_in(x1, y1, x2, y2, fore_colour);
}

void draw_box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  line_in(x1, y1, x2, y1, fore_colour);
  line_in(x2, y1, x2, y2, fore_colour);
  line_in(x2, y2, x1, y2, fore_colour);
  line_in(x1, y2, x1, y1, fore_colour);
}

}  // namespace hv
