// Draws the indexed screen into a window's 32-bit pixels: a whole-number
// nearest-neighbour step, then a bilinear step for the rest, so that edges stay
// sharp at every size. Any 32-bit format with 8-bit channels will do, since the
// channels are blended byte by byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/letterbox.hpp"
#include "seam/framebuffer.hpp"

namespace hv {

class Scaler {
 public:
  void configure(int screen_w, int screen_h, const Placement& place);
  const Placement& placement() const { return place_; }

  // The window pixels that depend on the screen rectangle (inclusive corners).
  Rect window_rect(const Rect& screen_rect) const;
  // Draws that part of the picture. pixels: the screen, one colour number per
  // pixel; out: window pixel origin (the window's first unless told), out_pitch pixels per row.
  void draw(const std::uint8_t* pixels, const std::array<std::uint32_t, 16>& colours, std::uint32_t* out,
            std::size_t out_pitch, const Rect& window_rect, Point origin = {}) const;

 private:
  // One output column or row: the two screen pixels it blends and the weight
  // (0 to 256) of the second.
  struct Tap {
    int s0 = 0, s1 = 0;
    std::uint32_t w = 0;
  };
  static std::vector<Tap> taps(int screen_n, int step, int out_n);
  // For each screen index s, the first output index whose taps reach s or beyond, and
  // one past the last whose taps start at s or before (both grow with the output index).
  struct Reach {
    std::vector<int> first, end;
  };
  static Reach reach(const std::vector<Tap>& t, int screen_n);
  // The first and last output index whose taps touch screen indices a..b.
  static bool span(const Reach& r, int out_n, int a, int b, int& first, int& last);

  int screen_w_ = 0, screen_h_ = 0;
  Placement place_;
  std::vector<Tap> cols_, rows_;
  Reach col_reach_, row_reach_;
  bool whole_cols_ = false;  // no column blends: the width is a whole multiple
  mutable std::array<std::vector<std::uint32_t>, 2> across_;  // draw's screen rows, blended across
};

}  // namespace hv
