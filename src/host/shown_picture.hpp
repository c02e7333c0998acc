// The picture as a host last presented it: the framebuffer's pixels copied where
// they changed, so that a resize or an exposure never shows a drawing operation
// half done.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "seam/framebuffer.hpp"

namespace hv {

class ShownPicture {
 public:
  // A new size: everything black, and the next take copies the whole screen.
  void resize(int width, int height);
  bool empty() const { return pixels_.empty(); }
  const std::uint8_t* data() const { return pixels_.data(); }

  // Copies the framebuffer's dirty rectangles, or all of it, and returns what was
  // copied (clipped to the picture): at most Framebuffer::max_dirty rectangles.
  std::span<const Rect> take(const Framebuffer& fb, bool all);

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::array<Rect, Framebuffer::max_dirty> taken_{};
};

}  // namespace hv
