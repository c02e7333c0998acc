// The one check of text on the screen: cells of 8 pixels by 14 or 16 rows,
// glyphs of the machine's fonts, for every test that reads text off a picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "machine/fonts.hpp"
#include "seam/framebuffer.hpp"

namespace hv::test {

// Colour numbers row by row: the screen itself or a copy of its pixels.
class PixelView {
 public:
  // Implicit, so that a check can be handed the screen as it is.
  // cppcheck-suppress noExplicitConstructor
  PixelView(const Framebuffer& fb) : pixels_(fb.pixels().data()), width_(fb.width()), height_(fb.height()) {}
  PixelView(const std::vector<std::uint8_t>& pixels, int width)
      : pixels_(pixels.data()), width_(width), height_(width > 0 ? static_cast<int>(pixels.size()) / width : 0) {}
  int width() const { return width_; }
  int height() const { return height_; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  std::uint8_t at(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
  }

 private:
  const std::uint8_t* pixels_;
  int width_, height_;
};

// Pixel rows first to last (inclusive) that a highlight has combined with 15.
struct XorRows {
  int first = 1, last = 0;
  bool has(int y) const { return y >= first && y <= last; }
};

// Whether the cells show the text in the font of cell height h (14 or 16): glyph
// pixels in fg, the rest in bg, the first cell's top left pixel at (x, top).
// Cells reaching off the picture do not show it.
inline bool text_at(PixelView p, int x, int top, int h, std::string_view text, std::uint8_t fg, std::uint8_t bg,
                    XorRows highlight = {}) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto ch = static_cast<std::uint8_t>(text[i]);
    const int x0 = x + 8 * static_cast<int>(i);
    for (int r = 0; r < h; ++r) {
      const std::uint8_t bits = h == 16 ? font_8x16[ch][r] : font_8x14[ch][r];
      const int y = top + r;
      for (int c = 0; c < 8; ++c) {
        if (!p.inside(x0 + c, y)) return false;
        std::uint8_t want = (bits & (0x80 >> c)) ? fg : bg;
        if (highlight.has(y)) want ^= 15;
        if (p.at(x0 + c, y) != want) return false;
      }
    }
  }
  return true;
}

// The same in the text grid: column and row counted from 1, as print_at takes them.
inline bool text_in_cells(PixelView p, int column, int row, int h, std::string_view text, std::uint8_t fg,
                          std::uint8_t bg) {
  return text_at(p, 8 * (column - 1), h * (row - 1), h, text, fg, bg);
}

}  // namespace hv::test
