// The indexed screen: one byte per pixel, colour numbers 0 to 15.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "seam/geometry.hpp"

namespace hv {

struct Rgb {
  std::uint8_t r, g, b;
};

// The default EGA/VGA palette.
const std::array<Rgb, 16>& palette();

class Framebuffer {
 public:
  void resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }

  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  std::uint8_t at(int x, int y) const { return pixels_[index(x, y)]; }
  // Writes one pixel; pixels off the screen are left alone. A write that leaves the
  // pixel as it was counts as drawing but needs no presenting.
  void set(int x, int y, std::uint8_t colour) {
    if (!inside(x, y)) return;
    std::uint8_t& p = pixels_[index(x, y)];
    ++version_;
    if (p == colour) return;
    p = colour;
    touch(x, y, x, y);
  }
  void xor_pixel(int x, int y, std::uint8_t mask) {
    if (!inside(x, y)) return;
    ++version_;
    if (mask == 0) return;
    pixels_[index(x, y)] = static_cast<std::uint8_t>(pixels_[index(x, y)] ^ mask);
    touch(x, y, x, y);
  }
  // Fills the rectangle (inclusive corners, clipped to the screen).
  void fill(int x0, int y0, int x1, int y1, std::uint8_t colour);
  // Moves every row up by n pixels; the freed rows take the colour.
  void scroll_up(int n, std::uint8_t colour);

  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  const std::uint8_t* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }

  // What changed since the host was last shown the picture (only pixels whose colour
  // is now another): a few rectangles, apart from each other, so that changes far
  // apart (a hand and a label) are shown without what lies between.
  static constexpr std::size_t max_dirty = 8;
  std::span<const Rect> dirty() const { return {dirty_.data(), dirty_count_}; }
  void clear_dirty() { dirty_count_ = 0; }
  // Counts writes, changing or not, so that an idle loop can be told from one that draws.
  std::uint64_t version() const { return version_; }

 private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }
  void touch(int x0, int y0, int x1, int y1);
  // Rectangle i grew: it takes in every other that it now meets.
  void absorb(std::size_t i);

  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::array<Rect, max_dirty + 1> dirty_{};  // one more while a new one is merged in
  std::size_t dirty_count_ = 0;
  std::uint64_t version_ = 0;
};

}  // namespace hv
