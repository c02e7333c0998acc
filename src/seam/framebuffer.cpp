#include "seam/framebuffer.hpp"

#include <algorithm>
#include <cstring>

namespace hv {

const std::array<Rgb, 16>& palette() {
  static const std::array<Rgb, 16> colours = {{
      {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
      {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
      {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
      {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
  }};
  return colours;
}

void Framebuffer::resize(int width, int height) {
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  dirty_ = Rect{0, 0, width - 1, height - 1};
  ++version_;
}

void Framebuffer::touch(int x0, int y0, int x1, int y1) {
  if (dirty_.empty()) {
    dirty_ = Rect{x0, y0, x1, y1};
  } else {
    dirty_.x0 = std::min(dirty_.x0, x0);
    dirty_.y0 = std::min(dirty_.y0, y0);
    dirty_.x1 = std::max(dirty_.x1, x1);
    dirty_.y1 = std::max(dirty_.y1, y1);
  }
}

void Framebuffer::fill(int x0, int y0, int x1, int y1, std::uint8_t colour) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width_ - 1);
  y1 = std::min(y1, height_ - 1);
  if (x1 < x0 || y1 < y0) return;
  ++version_;
  // Only the rows and columns whose pixels change are dirty.
  Rect changed;
  for (int y = y0; y <= y1; ++y) {
    std::uint8_t* const line = pixels_.data() + index(x0, y);
    std::uint8_t* const end = line + (x1 - x0 + 1);
    std::uint8_t* const first = std::find_if(line, end, [colour](std::uint8_t p) { return p != colour; });
    if (first == end) continue;
    std::uint8_t* last = end - 1;
    while (*last == colour) --last;
    const int a = x0 + static_cast<int>(first - line), b = x0 + static_cast<int>(last - line);
    changed = changed.empty() ? Rect{a, y, b, y} : Rect{std::min(changed.x0, a), changed.y0, std::max(changed.x1, b), y};
    std::memset(first, colour, static_cast<std::size_t>(last - first + 1));
  }
  if (!changed.empty()) touch(changed.x0, changed.y0, changed.x1, changed.y1);
}

void Framebuffer::scroll_up(int n, std::uint8_t colour) {
  if (n <= 0 || width_ == 0) return;
  n = std::min(n, height_);
  const std::size_t row_bytes = static_cast<std::size_t>(width_);
  std::memmove(pixels_.data(), pixels_.data() + static_cast<std::size_t>(n) * row_bytes,
               static_cast<std::size_t>(height_ - n) * row_bytes);
  std::memset(pixels_.data() + static_cast<std::size_t>(height_ - n) * row_bytes, colour,
              static_cast<std::size_t>(n) * row_bytes);
  ++version_;
  touch(0, 0, width_ - 1, height_ - 1);
}

}  // namespace hv
