/*
 * Keeps its own copy of the framebuffer, one byte per pixel and row after row, and reports which
 * rectangles each take copied.
 */
#include "host/shown_picture.hpp"

#include <algorithm>
#include <cstring>

namespace hv {

void ShownPicture::resize(int width, int height) {
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

std::span<const Rect> ShownPicture::take(const Framebuffer& fb, bool all) {
  const Rect whole{0, 0, width_ - 1, height_ - 1};
  const std::span<const Rect> wanted = all ? std::span<const Rect>(&whole, 1) : fb.dirty();
  std::size_t n = 0;
  for (Rect d : wanted) {
    d.x0 = std::max(d.x0, 0);
    d.y0 = std::max(d.y0, 0);
    // Corners are inclusive, hence the - 1: on a picture 640 wide, an x1 of 700 becomes 639, or
    // less if the framebuffer is narrower.
    d.x1 = std::min(d.x1, std::min(width_, fb.width()) - 1);
    d.y1 = std::min(d.y1, std::min(height_, fb.height()) - 1);
    if (d.empty()) continue;
    for (int y = d.y0; y <= d.y1; ++y) {
      std::memcpy(pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                      static_cast<std::size_t>(d.x0),
                  fb.row(y) + d.x0, static_cast<std::size_t>(d.x1 - d.x0 + 1));
    }
    taken_[n++] = d;
  }
  // The span points into taken_, so the next take overwrites it.
  return {taken_.data(), n};
}

}  // namespace hv
