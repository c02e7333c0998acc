/*
 * Scales a picture of colour numbers into 32-bit pixels using tables worked out beforehand.
 * configure builds one tap per output column and row; window_rect searches these tables to find
 * which output a screen change reaches, and draw blends along them, first across and then down.
 * configure must run again whenever the screen size or placement changes, since draw also takes
 * its source pitch from there.
 */
#include "host/scaler.hpp"

#include <algorithm>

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
}

bool Scaler::span(const std::vector<Tap>& t, int a, int b, int& first, int& last) {
  // Both s0 and s1 grow with the output index.
  const auto lo = std::partition_point(t.begin(), t.end(), [a](const Tap& x) { return x.s1 < a; });
  const auto hi = std::partition_point(t.begin(), t.end(), [b](const Tap& x) { return x.s0 <= b; });
  // When shrinking, a screen pixel may fall between two samples and reach no output.
  if (lo >= hi) return false;
  first = static_cast<int>(lo - t.begin());
  last = static_cast<int>(hi - t.begin()) - 1;
  return true;
}

Rect Scaler::window_rect(const Rect& r) const {
  Rect out;
  if (r.empty() || place_.empty()) return out;
  int x0, x1, y0, y1;
  if (!span(cols_, r.x0, r.x1, x0, x1) || !span(rows_, r.y0, r.y1, y0, y1)) return out;
  return Rect{place_.area.x0 + x0, place_.area.y0 + y0, place_.area.x0 + x1, place_.area.y0 + y1};
}

void Scaler::draw(const std::uint8_t* pixels, const std::array<std::uint32_t, 16>& colours, std::uint32_t* out,
                  std::size_t out_pitch, const Rect& r) const {
  if (r.empty() || place_.empty()) return;
  const Rect& a = place_.area;
  // Tap indices count from the picture's corner, so the window rectangle is shifted and clipped to
  // it; the borders are left untouched.
  const int x0 = std::max(r.x0 - a.x0, 0), x1 = std::min(r.x1 - a.x0, a.width() - 1);
  const int y0 = std::max(r.y0 - a.y0, 0), y1 = std::min(r.y1 - a.y0, a.height() - 1);
  if (x0 > x1 || y0 > y1) return;
  const auto pitch = static_cast<std::size_t>(screen_w_);
  const auto n = static_cast<std::size_t>(x1 - x0 + 1);
  // Each screen row is scaled across once and kept while the output rows use it:
  // many output rows take the same one or two screen rows.
  struct Across {
    int row = -1;
    std::vector<std::uint32_t> px;
  } kept[2];
  kept[0].px.resize(n);
  kept[1].px.resize(n);
  int next = 0;  // the one kept longer unused
  auto across = [&](int row) -> const std::uint32_t* {
    for (int j = 0; j < 2; ++j) {
      if (kept[j].row == row) {
        // The other slot is the next to be overwritten. After rows 4 and 5, asking for 5 and 6
        // reuses 5 and replaces 4.
        next = j ^ 1;
        return kept[j].px.data();
      }
    }
    Across& k = kept[next];
    next ^= 1;
    k.row = row;
    const std::uint8_t* src = pixels + static_cast<std::size_t>(row) * pitch;
    for (std::size_t i = 0; i < n; ++i) {
      const Tap& tx = cols_[static_cast<std::size_t>(x0) + i];
      k.px[i] = blend(colours[src[tx.s0] & 15], colours[src[tx.s1] & 15], tx.w);
    }
    return k.px.data();
  };
  for (int y = y0; y <= y1; ++y) {
    const Tap& ty = rows_[static_cast<std::size_t>(y)];
    std::uint32_t* dst =
        out + static_cast<std::size_t>(a.y0 + y) * out_pitch + static_cast<std::size_t>(a.x0 + x0);
    if (ty.w == 0) {
      std::copy_n(across(ty.s0), n, dst);
      continue;
    }
    const std::uint32_t* top = across(ty.s0);
    // top stays valid: a nonzero weight means s1 differs from s0, and this call can refill only
    // the other slot.
    const std::uint32_t* bottom = across(ty.s1);
    for (std::size_t i = 0; i < n; ++i) dst[i] = blend(top[i], bottom[i], ty.w);
  }
}

}  // namespace hv
