// The indexed screen: one byte per pixel, colour numbers 0 to 15.
#pragma once

#include <algorithm>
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
    touch_pixel(x, y);
  }
  void xor_pixel(int x, int y, std::uint8_t mask) {
    if (!inside(x, y)) return;
    ++version_;
    if (mask == 0) return;
    pixels_[index(x, y)] = static_cast<std::uint8_t>(pixels_[index(x, y)] ^ mask);
    touch_pixel(x, y);
  }
  // Writes a glyph: rows of eight pixels from (x, top) down, a byte each; where a bit
  // is set (the highest first) the pixel takes fg, else bg. As set() pixel by pixel.
  void put_glyph(int x, int top, std::span<const std::uint8_t> rows, std::uint8_t fg, std::uint8_t bg);
  // Fills the rectangle (inclusive corners, clipped to the screen).
  void fill(int x0, int y0, int x1, int y1, std::uint8_t colour);
  // Pixels x0..x1 of row y, all inside the screen.
  struct Run {
    std::int16_t x0, x1, y;
  };
  // Writes the runs in one colour, as set() on each of their pixels would, and counts
  // writes as drawing (the pixels written by what the runs stand for, repeats too).
  void put_runs(std::span<const Run> runs, std::uint8_t colour, std::uint64_t writes);

  // For drawing that would write the same pixels again: a stamp of the changes so
  // far, whether any pixel in r changed after a stamp, and writes counted as drawing
  // without a pixel written.
  std::uint64_t change_stamp() const { return changes_; }
  bool changed_since(const Rect& r, std::uint64_t stamp) const;
  void count_writes(std::uint64_t writes) { version_ += writes; }
  // Moves every row up by n pixels; the freed rows take the colour.
  void scroll_up(int n, std::uint8_t colour);

  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  const std::uint8_t* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }

  // What changed since the host was last shown the picture (only pixels whose colour
  // is now another): a few rectangles, apart from each other, so that changes far
  // apart (a hand and a label) are shown without what lies between.
  static constexpr std::size_t max_dirty = 8;
  std::span<const Rect> dirty() const;
  void clear_dirty();
  // Counts writes, changing or not, so that an idle loop can be told from one that draws.
  std::uint64_t version() const { return version_; }

 private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }
  // Changes are first gathered per tile of 8 x 8 pixels, a bit a pixel (bit 8 y + x),
  // which costs an or a pixel; the rectangles are made from the tiles' boxes when asked for.
  static constexpr int tile_shift = 3;
  static constexpr int in_tile = (1 << tile_shift) - 1;
  std::size_t tile_of(int x, int y) const {
    return static_cast<std::size_t>(y >> tile_shift) * tiles_across_ + static_cast<std::size_t>(x >> tile_shift);
  }
  static std::uint64_t bit_of(int x, int y) { return std::uint64_t{1} << (((y & in_tile) << tile_shift) | (x & in_tile)); }
  // Marks pixels of tile t as changed.
  void mark(std::size_t t, std::uint64_t bits) {
    stamps_[t] = ++changes_;
    std::uint64_t& m = marks_[t];
    if (m == 0) first_touch(t);
    m |= bits;
  }
  void touch_pixel(int x, int y) { mark(tile_of(x, y), bit_of(x, y)); }
  // Keeps a tile's first change in order; apart, so that the vector's growth stays off the path of the others.
  void first_touch(std::size_t t);
  void touch(int x0, int y0, int x1, int y1);
  void gather() const;
  void merge_in(const Rect& r) const;
  // Rectangle i grew: it takes in every other that it now meets.
  void absorb(std::size_t i) const;

  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::size_t tiles_across_ = 0;
  mutable std::vector<std::uint64_t> marks_;  // per tile, its changed pixels since the rectangles were made
  std::vector<std::uint64_t> stamps_;  // per tile, the last change to a pixel in it
  std::uint64_t changes_ = 0;
  mutable std::vector<std::uint32_t> touched_;  // tiles with a box, in the order first touched
  mutable std::array<Rect, max_dirty + 1> dirty_{};  // one more while a new one is merged in
  mutable std::size_t dirty_count_ = 0;
  std::uint64_t version_ = 0;
};

}  // namespace hv
