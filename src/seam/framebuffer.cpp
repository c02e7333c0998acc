/*
 * Keeps the screen's pixels and works out which parts of it a host must show again. Drawing writes
 * pixels_ and marks what it changed in 8 x 8 tiles; dirty() turns those marks into at most eight
 * rectangles, and clear_dirty() forgets them once they are shown. Two counters run beside this:
 * version_ counts drawing even when it alters nothing, while changes_ advances only with marks and
 * stamps the tiles for changed_since().
 */
#include "seam/framebuffer.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace hv {

// The index works as bits: 1 adds blue, 2 green and 4 red at 170 each, and 8 adds 85 to all three.
// Entry 6 is the exception, with its green halved to 85.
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
  constexpr int tile = 1 << tile_shift;
  tiles_across_ = static_cast<std::size_t>(std::max(0, (width + tile - 1) / tile));
  // Rounded up, so a partial tile at the edge has its own entry: 350 rows need (350 + 7) / 8 = 44
  // tiles.
  marks_.assign(tiles_across_ * static_cast<std::size_t>(std::max(0, (height + tile - 1) / tile)), 0);
  stamps_.assign(marks_.size(), 0);
  touched_.clear();
  dirty_count_ = 0;
  // Marks the whole new picture as changed. As changes_ is not reset, every tile also gets a stamp
  // newer than any taken before the resize.
  if (width > 0 && height > 0) touch(0, 0, width - 1, height - 1);
  ++version_;
}

namespace {

Rect unite(const Rect& a, const Rect& b) {
  return Rect{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Overlapping, or side by side as one rectangle with nothing added (a run of pixels
// along a row): better shown as one. A diagonal line stays in a few small
// rectangles rather than one that spans it.
bool meet(const Rect& a, const Rect& b) {
  const bool overlap = a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
  // The + 1 lets inclusive edges touch: columns 0..3 and 4..7 over the same rows join without a
  // gap. Rectangles that touch only at a corner fail all three tests.
  const bool in_row = a.y0 == b.y0 && a.y1 == b.y1 && a.x0 <= b.x1 + 1 && b.x0 <= a.x1 + 1;
  const bool in_column = a.x0 == b.x0 && a.x1 == b.x1 && a.y0 <= b.y1 + 1 && b.y0 <= a.y1 + 1;
  return overlap || in_row || in_column;
}

std::int64_t area(const Rect& r) { return static_cast<std::int64_t>(r.width()) * r.height(); }

}  // namespace

// Ends because each merge removes one rectangle; the last one fills the hole at j, so the order is
// not kept.
void Framebuffer::absorb(std::size_t i) const {
  for (std::size_t j = 0; j < dirty_count_;) {
    if (j != i && meet(dirty_[i], dirty_[j])) {
      dirty_[i] = unite(dirty_[i], dirty_[j]);
      dirty_[j] = dirty_[--dirty_count_];
      if (i == dirty_count_) i = j;  // it was the last one, moved into j's place
      j = 0;  // the grown one may now meet one already passed
    } else {
      ++j;
    }
  }
}

void Framebuffer::first_touch(std::size_t t) { touched_.push_back(static_cast<std::uint32_t>(t)); }

void Framebuffer::touch(int x0, int y0, int x1, int y1) {
  constexpr int last = (1 << tile_shift) - 1;
  for (int ty = y0 >> tile_shift; ty <= y1 >> tile_shift; ++ty) {
    for (int tx = x0 >> tile_shift; tx <= x1 >> tile_shift; ++tx) {
      const int left = tx << tile_shift, top = ty << tile_shift;
      // Two opposite corners are enough, since gather() only takes the bounding box of a tile's
      // marks; the pixels between them stay unmarked.
      touch_pixel(std::max(x0, left), std::max(y0, top));
      touch_pixel(std::min(x1, left + last), std::min(y1, top + last));
    }
  }
}

void Framebuffer::gather() const {
  // Each listed tile has a nonzero mark, which the bit counts below rely on. Pixels (10, 3) and
  // (13, 5) set bits 26 and 45 of tile 1: rows 26 / 8 = 3 to 45 / 8 = 5, columns 2 to 5, giving
  // the rectangle 10,3 to 13,5.
  for (const std::uint32_t t : touched_) {
    std::uint64_t& m = marks_[t];
    // The rows are its bytes; or-ed together, they give the columns.
    std::uint64_t cols = m | m >> 32;
    cols |= cols >> 16;
    cols |= cols >> 8;
    const auto across = static_cast<std::uint8_t>(cols);
    const int left = static_cast<int>(t % tiles_across_) << tile_shift;
    const int top = static_cast<int>(t / tiles_across_) << tile_shift;
    merge_in(Rect{left + std::countr_zero(across), top + std::countr_zero(m) / 8, left + 7 - std::countl_zero(across),
                  top + (63 - std::countl_zero(m)) / 8});
    // Back to zero, so that the next change in this tile lists it in touched_ again.
    m = 0;
  }
  touched_.clear();
}

std::span<const Rect> Framebuffer::dirty() const {
  gather();
  // The span looks into dirty_ itself, so a later dirty(), clear_dirty() or resize() can change
  // what it shows.
  return {dirty_.data(), dirty_count_};
}

void Framebuffer::clear_dirty() {
  // Marks not yet gathered go too, so anything drawn between dirty() and this call is never
  // reported. The stamps stay, and changed_since() still sees those changes.
  for (const std::uint32_t t : touched_) marks_[t] = 0;
  touched_.clear();
  dirty_count_ = 0;
}

void Framebuffer::merge_in(const Rect& r) const {
  // Most boxes fall inside what is dirty already: one look at each rectangle.
  for (std::size_t i = 0; i < dirty_count_; ++i) {
    const Rect& d = dirty_[i];
    if (d.x0 <= r.x0 && r.x1 <= d.x1 && d.y0 <= r.y0 && r.y1 <= d.y1) return;
  }
  for (std::size_t i = 0; i < dirty_count_; ++i) {
    if (!meet(dirty_[i], r)) continue;
    dirty_[i] = unite(dirty_[i], r);
    absorb(i);
    return;
  }
  // The array has one slot beyond max_dirty for this moment; the merge below brings the count back
  // to the limit.
  dirty_[dirty_count_++] = r;
  if (dirty_count_ <= max_dirty) return;
  // One too many: the two whose union adds the fewest pixels become one. None of them
  // meet, so the pixels added are the union's less both.
  std::size_t a = 0, b = 1;
  std::int64_t least = INT64_MAX;
  for (std::size_t i = 0; i < dirty_count_; ++i) {
    for (std::size_t j = i + 1; j < dirty_count_; ++j) {
      const std::int64_t waste = area(unite(dirty_[i], dirty_[j])) - area(dirty_[i]) - area(dirty_[j]);
      if (waste < least) {
        least = waste;
        a = i;
        b = j;
      }
    }
  }
  dirty_[a] = unite(dirty_[a], dirty_[b]);
  dirty_[b] = dirty_[--dirty_count_];
  if (a == dirty_count_) a = b;
  absorb(a);
}

namespace {

// For each byte of bits, eight bytes in memory order: 0xff where the bit is set.
constexpr std::array<std::uint64_t, 256> bit_masks = [] {
  std::array<std::uint64_t, 256> masks{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    std::uint8_t bytes[8] = {};
    for (int c = 0; c < 8; ++c) bytes[c] = (bits & (0x80u >> c)) ? 0xff : 0;
    std::uint64_t m = 0;
    // Bits 0x81 give 0xff000000000000ff: the highest bit lands in the lowest byte, which is the
    // leftmost pixel.
    for (int c = 7; c >= 0; --c) m = (m << 8) | bytes[c];  // byte c at address c (little-endian)
    masks[bits] = m;
  }
  return masks;
}();

}  // namespace

void Framebuffer::put_glyph(int x, int top, std::span<const std::uint8_t> rows, std::uint8_t fg,
                            std::uint8_t bg) {
  const int h = static_cast<int>(rows.size());
  // The fast path copies eight bytes at once, so it needs the whole glyph on the screen and
  // little-endian order; otherwise set() clips pixel by pixel.
  if (std::endian::native != std::endian::little || x < 0 || x + 7 >= width_ || top < 0 || top + h > height_) {
    for (int r = 0; r < h; ++r) {
      for (int c = 0; c < 8; ++c) set(x + c, top + r, (rows[static_cast<std::size_t>(r)] & (0x80 >> c)) ? fg : bg);
    }
    return;
  }
  // The same count that set() would reach for 8 * h pixels on the screen.
  version_ += static_cast<std::uint64_t>(8 * h);
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  const std::uint64_t fgs = ones * fg, bgs = ones * bg;
  std::uint8_t* p = pixels_.data() + index(x, top);
  for (int r = 0; r < h; ++r, p += width_) {
    const std::uint64_t mask = bit_masks[rows[static_cast<std::size_t>(r)]];
    const std::uint64_t wanted = (mask & fgs) | (~mask & bgs);
    std::uint64_t now;
    std::memcpy(&now, p, sizeof now);
    const std::uint64_t changed = now ^ wanted;
    if (changed == 0) continue;
    std::memcpy(p, &wanted, sizeof wanted);
    // The lowest nonzero byte is the leftmost changed pixel. If bytes 2 and 4 differ, first is 2
    // and last is 4.
    const int first = std::countr_zero(changed) / 8, last = 7 - std::countl_zero(changed) / 8;
    touch(x + first, top + r, x + last, top + r);
  }
}

void Framebuffer::fill(int x0, int y0, int x1, int y1, std::uint8_t colour) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width_ - 1);
  y1 = std::min(y1, height_ - 1);
  if (x1 < x0 || y1 < y0) return;
  // One step for the whole fill, whatever its size; a fill entirely off the screen returns before
  // it counts.
  ++version_;
  // Only the rows and columns whose pixels change are dirty.
  Rect changed;
  for (int y = y0; y <= y1; ++y) {
    std::uint8_t* const line = pixels_.data() + index(x0, y);
    std::uint8_t* const end = line + (x1 - x0 + 1);
    std::uint8_t* const first = std::find_if(line, end, [colour](std::uint8_t p) { return p != colour; });
    if (first == end) continue;
    // The search backwards needs no bound, because *first is known to differ from the colour.
    std::uint8_t* last = end - 1;
    while (*last == colour) --last;
    const int a = x0 + static_cast<int>(first - line), b = x0 + static_cast<int>(last - line);
    changed = changed.empty() ? Rect{a, y, b, y} : Rect{std::min(changed.x0, a), changed.y0, std::max(changed.x1, b), y};
    std::memset(first, colour, static_cast<std::size_t>(last - first + 1));
  }
  if (!changed.empty()) touch(changed.x0, changed.y0, changed.x1, changed.y1);
}

// Nothing is clipped here: the runs index pixels_ directly, so the caller must keep them inside
// the screen.
void Framebuffer::put_runs(std::span<const Run> runs, std::uint8_t colour, std::uint64_t writes) {
  version_ += writes;
  for (const Run& r : runs) {
    std::uint8_t* const line = pixels_.data() + index(0, r.y);
    // The pixels a run changes in a tile are marked together.
    for (int left = r.x0; left <= r.x1;) {
      // Setting the low three bits gives the tile's last column, so a run 5..18 is split into
      // 5..7, 8..15 and 16..18.
      const int right = std::min<int>(r.x1, left | in_tile);
      std::uint64_t bits = 0;
      for (int x = left; x <= right; ++x) {
        if (line[x] == colour) continue;
        line[x] = colour;
        bits |= bit_of(x, r.y);
      }
      if (bits != 0) mark(tile_of(left, r.y), bits);
      left = right + 1;
    }
  }
}

// Answers by whole tiles: a change beside r in a shared tile also gives true, but a changed pixel
// inside r is never missed.
bool Framebuffer::changed_since(const Rect& r, std::uint64_t stamp) const {
  const int x0 = std::max(r.x0, 0), y0 = std::max(r.y0, 0);
  const int x1 = std::min(r.x1, width_ - 1), y1 = std::min(r.y1, height_ - 1);
  if (x1 < x0 || y1 < y0) return false;
  for (int ty = y0 >> tile_shift; ty <= y1 >> tile_shift; ++ty) {
    for (int tx = x0 >> tile_shift; tx <= x1 >> tile_shift; ++tx) {
      if (stamps_[static_cast<std::size_t>(ty) * tiles_across_ + static_cast<std::size_t>(tx)] > stamp) return true;
    }
  }
  return false;
}

void Framebuffer::scroll_up(int n, std::uint8_t colour) {
  if (n <= 0 || width_ == 0) return;
  n = std::min(n, height_);
  const std::size_t row_bytes = static_cast<std::size_t>(width_);
  // The source and target rows can overlap, hence memmove; when n equals the height nothing moves
  // and the fill below covers the screen.
  std::memmove(pixels_.data(), pixels_.data() + static_cast<std::size_t>(n) * row_bytes,
               static_cast<std::size_t>(height_ - n) * row_bytes);
  std::memset(pixels_.data() + static_cast<std::size_t>(height_ - n) * row_bytes, colour,
              static_cast<std::size_t>(n) * row_bytes);
  ++version_;
  // Pixels are not compared here, so the whole screen counts as changed even when it looks the
  // same afterwards.
  touch(0, 0, width_ - 1, height_ - 1);
}

}  // namespace hv
