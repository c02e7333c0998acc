#include "host/scaler.hpp"

#include <algorithm>
#include <cstring>

namespace hv {

namespace {

// a + (b - a) * w / 256 in each of the four bytes.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  if (w == 0 || a == b) return a;
  const std::uint32_t v = 256 - w;
  // Two bytes at a time, each in a 16-bit lane. The largest sum is 255 * 256 = 65280, so nothing
  // carries into the neighbour. Bytes 100 and 200 with w = 64 give (19200 + 12800) / 256 = 125.
  const std::uint32_t even = (((a & 0x00FF00FFu) * v + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
  const std::uint32_t odd = (((a >> 8) & 0x00FF00FFu) * v + ((b >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
  return even | odd;
}

// blend() on two pixels side by side in 64 bits: each byte's sum still fits the 16
// bits of its lane, so the bytes come out as blend() gives them.
std::uint64_t blend_two(std::uint64_t a, std::uint64_t b, std::uint64_t w) {
  constexpr std::uint64_t lanes = 0x00FF00FF00FF00FFull;
  const std::uint64_t v = 256 - w;
  const std::uint64_t even = (((a & lanes) * v + (b & lanes) * w) >> 8) & lanes;
  const std::uint64_t odd = (((a >> 8) & lanes) * v + ((b >> 8) & lanes) * w) & ~lanes;
  return even | odd;
}

}  // namespace

// Two screen pixels at step 2 over 6 outputs: big = 4 and den = 12. Outputs 0 and 1 take pixel 0,
// outputs 2 and 3 blend 0 with 1 at weights 42 and 213, and outputs 4 and 5 take pixel 1.
std::vector<Scaler::Tap> Scaler::taps(int screen_n, int step, int out_n) {
  // Output pixel o samples the whole-number enlargement (screen_n * step pixels) at
  // its centre: u = (o + 1/2) * big / out_n - 1/2, kept in units of 1 / (2 out_n).
  std::vector<Tap> t(static_cast<std::size_t>(std::max(out_n, 0)));
  const long long big = static_cast<long long>(screen_n) * step;
  const long long den = 2LL * out_n;
  for (int o = 0; o < out_n; ++o) {
    const long long u = (2LL * o + 1) * big - out_n;
    long long i0 = 0, rem = 0;
    // When enlarging, the first centres fall before pixel 0 and are held at it; the min below does
    // the same at the far end.
    if (u > 0) {
      i0 = u / den;
      rem = u % den;
    }
    const long long i1 = std::min(i0 + 1, big - 1);
    Tap& tap = t[static_cast<std::size_t>(o)];
    tap.s0 = static_cast<int>(i0 / step);
    tap.s1 = static_cast<int>(i1 / step);
    tap.w = tap.s0 == tap.s1 ? 0 : static_cast<std::uint32_t>(rem * 256 / den);
    // A pixel of no weight is dropped, so that span does not count outputs it cannot change.
    if (tap.w == 0) tap.s1 = tap.s0;
  }
  return t;
}

void Scaler::configure(int screen_w, int screen_h, const Placement& place) {
  screen_w_ = screen_w;
  screen_h_ = screen_h;
  place_ = place;
  cols_ = taps(screen_w, place.step_x, place.area.width());
  rows_ = taps(screen_h, place.step_y, place.area.height());
  whole_cols_ = std::all_of(cols_.begin(), cols_.end(), [](const Tap& t) { return t.w == 0; });
  col_reach_ = reach(cols_, screen_w);
  row_reach_ = reach(rows_, screen_h);
}

Scaler::Reach Scaler::reach(const std::vector<Tap>& t, int screen_n) {
  Reach r;
  const auto n = static_cast<std::size_t>(std::max(screen_n, 0));
  r.first.resize(n);
  r.end.resize(n);
  std::size_t lo = 0, hi = 0;
  for (std::size_t s = 0; s < n; ++s) {
    while (lo < t.size() && static_cast<std::size_t>(t[lo].s1) < s) ++lo;
    while (hi < t.size() && static_cast<std::size_t>(t[hi].s0) <= s) ++hi;
    r.first[s] = static_cast<int>(lo);
    r.end[s] = static_cast<int>(hi);
  }
  return r;
}

bool Scaler::span(const Reach& r, int out_n, int a, int b, int& first, int& last) {
  const int n = static_cast<int>(r.first.size());
  const int lo = a <= 0 ? 0 : a >= n ? out_n : r.first[static_cast<std::size_t>(a)];
  const int hi = b < 0 ? 0 : b >= n ? out_n : r.end[static_cast<std::size_t>(b)];
  if (lo >= hi) return false;
  first = lo;
  last = hi - 1;
  return true;
}

Rect Scaler::window_rect(const Rect& r) const {
  Rect out;
  if (r.empty() || place_.empty()) return out;
  int x0, x1, y0, y1;
  if (!span(col_reach_, static_cast<int>(cols_.size()), r.x0, r.x1, x0, x1) ||
      !span(row_reach_, static_cast<int>(rows_.size()), r.y0, r.y1, y0, y1)) {
    return out;
  }
  return Rect{place_.area.x0 + x0, place_.area.y0 + y0, place_.area.x0 + x1, place_.area.y0 + y1};
}

void Scaler::draw(const std::uint8_t* pixels, const std::array<std::uint32_t, 16>& colours, std::uint32_t* out,
                  std::size_t out_pitch, const Rect& r, Point origin) const {
  if (r.empty() || place_.empty()) return;
  const Rect& a = place_.area;
  const int x0 = std::max(r.x0 - a.x0, 0), x1 = std::min(r.x1 - a.x0, a.width() - 1);
  const int y0 = std::max(r.y0 - a.y0, 0), y1 = std::min(r.y1 - a.y0, a.height() - 1);
  if (x1 < x0 || y1 < y0) return;
  const auto pitch = static_cast<std::size_t>(screen_w_);
  const auto n = static_cast<std::size_t>(x1 - x0 + 1);
  // Each screen row is blended across once, into one of two rows kept here (the
  // output rows go down, so the two they blend between go down too); output rows
  // of the same taps are copies.
  // The loops over pixels index raw pointers and call nothing but memcpy: the page
  // runs them in the browser's first, unoptimised code, where each call of a small
  // helper (an index, a comparison) would cost more than the pixel.
  std::array<int, 2> held{-1, -1};
  for (std::vector<std::uint32_t>& row : across_) row.resize(n);
  const std::uint32_t* const colour = colours.data();
  const Tap* const cols = cols_.data();
  const int* const reaching = col_reach_.first.data();
  const auto across = [&](int s) -> const std::uint32_t* {
    for (std::size_t k = 0; k < 2; ++k) {
      if (held[k] == s) return across_[k].data();
    }
    const std::size_t k = held[0] < held[1] ? 0 : 1;  // the one further up is not needed again
    const std::uint8_t* src = pixels + static_cast<std::size_t>(s) * pitch;
    std::uint32_t* const row = across_[k].data();
    held[k] = s;
    if (whole_cols_) {
      // Nothing to blend across: each column one look-up.
      for (int x = x0; x <= x1; ++x) row[x - x0] = colour[src[cols[x].s0] & 15];
      return row;
    }
    // Columns whose screen pixels are all of one colour are that colour (a blend of a
    // colour with itself is the colour): each stretch of one colour along the screen
    // row is filled at once, and only the columns between two stretches blend.
    const int last_s = cols[x1].s1;
    for (int x = x0; x <= x1;) {
      const Tap& t = cols[x];
      const int c0 = src[t.s0] & 15, c1 = src[t.s1] & 15;
      if (c0 != c1) {
        row[x - x0] = blend(colour[c0], colour[c1], t.w);
        ++x;
        continue;
      }
      int q = t.s1;
      while (q < last_s && (src[q + 1] & 15) == c0) ++q;
      // Up to the last column whose taps both lie within the stretch.
      const int last = q + 1 < screen_w_ ? reaching[q + 1] - 1 : x1;
      const int end = last < x1 ? last : x1;
      const std::uint32_t c = colour[c0];
      for (int i = x; i <= end; ++i) row[i - x0] = c;
      x = end + 1;
    }
    return row;
  };
  const std::size_t bytes = n * sizeof(std::uint32_t);
  const std::uint32_t* previous = nullptr;
  const Tap* previous_tap = nullptr;
  for (int y = y0; y <= y1; ++y) {
    const Tap& ty = rows_[static_cast<std::size_t>(y)];
    std::uint32_t* dst = out + static_cast<std::size_t>(a.y0 + y - origin.y) * out_pitch +
                         static_cast<std::size_t>(a.x0 + x0 - origin.x);
    if (previous_tap != nullptr && previous_tap->s0 == ty.s0 && previous_tap->s1 == ty.s1 && previous_tap->w == ty.w) {
      std::memcpy(dst, previous, bytes);
    } else if (ty.w == 0) {
      std::memcpy(dst, across(ty.s0), bytes);
    } else {
      const std::uint32_t* top = across(ty.s0);
      const std::uint32_t* bottom = across(ty.s1);
      // Where the two rows agree, the blend is either: copied a piece at a time.
      constexpr std::size_t piece = 16;
      for (std::size_t i = 0; i < n; i += piece) {
        const std::size_t end = n < i + piece ? n : i + piece;
        std::size_t j = i;
        while (j < end && top[j] == bottom[j]) ++j;
        if (j == end) {
          std::memcpy(dst + i, top + i, (end - i) * sizeof(std::uint32_t));
          continue;
        }
        for (j = i; j + 2 <= end; j += 2) {
          std::uint64_t t2, b2;
          std::memcpy(&t2, top + j, sizeof t2);
          std::memcpy(&b2, bottom + j, sizeof b2);
          const std::uint64_t c2 = t2 == b2 ? t2 : blend_two(t2, b2, ty.w);
          std::memcpy(dst + j, &c2, sizeof c2);
        }
        if (j < end) dst[j] = blend(top[j], bottom[j], ty.w);
      }
    }
    previous = dst;
    previous_tap = &ty;
  }
}

}  // namespace hv
