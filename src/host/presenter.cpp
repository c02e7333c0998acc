#include "host/presenter.hpp"

#include <algorithm>
#include <cstring>

namespace hv {

void Presenter::set_screen(int width, int height) {
  // The empty test matters on the first call: 640 x 480 equals the initial size, yet shown_ has no
  // pixels.
  if (width == screen_w_ && height == screen_h_ && !shown_.empty()) return;
  screen_w_ = width;
  screen_h_ = height;
  shown_.resize(width, height);
  stale_ = true;  // a new picture size: place it afresh
}

namespace {

bool touch(const Rect& a, const Rect& b) {
  return a.x0 <= b.x1 + 1 && b.x0 <= a.x1 + 1 && a.y0 <= b.y1 + 1 && b.y0 <= a.y1 + 1;
}

// n pixels of one colour: a row stored, then copied onto what follows, doubling.
// The page runs this in the browser's first, unoptimised code, where a store for
// each pixel of a large canvas takes milliseconds; a large memcpy is the browser's own copy.
void fill(std::uint32_t* p, std::size_t n, std::uint32_t colour) {
  const std::size_t first = std::min<std::size_t>(n, 1024);
  std::fill_n(p, first, colour);
  for (std::size_t done = first; done < n; done *= 2) std::memcpy(p + done, p, std::min(done, n - done) * sizeof *p);
}

}  // namespace

std::size_t Presenter::add_touching(std::array<Rect, Framebuffer::max_dirty>& rects, std::size_t n, Rect r) {
  // Rectangles that overlap or touch go as one, each a request of its own on some
  // window systems; what grows may then touch one already there.
  for (std::size_t i = 0; i < n;) {
    if (!touch(rects[i], r)) {
      ++i;
      continue;
    }
    r = Rect{std::min(r.x0, rects[i].x0), std::min(r.y0, rects[i].y0), std::max(r.x1, rects[i].x1),
             std::max(r.y1, rects[i].y1)};
    rects[i] = rects[--n];
    i = 0;
  }
  rects[n++] = r;
  return n;
}

std::int64_t Presenter::present(const Framebuffer& fb, bool pointer_shown) {
  set_screen(fb.width(), fb.height());
  const std::span<const Rect> taken = shown_.take(fb, stale_);
  std::int64_t carried = 0;
  std::array<Rect, Framebuffer::max_dirty> out{};
  std::size_t n = 0;
  for (const Rect& d : taken) {
    carried += static_cast<std::int64_t>(d.width()) * d.height();
    const Rect w = scaler_.window_rect(d);
    if (!w.empty()) n = add_touching(out, n, w);
  }
  if (stale_) {
    redraw_all();
  } else if (n > 0) {
    draw({out.data(), n});
  }
  const int want = pointer_shown ? 1 : 0;
  if (want != pointer_) {
    canvas_.show_pointer(pointer_shown);
    pointer_ = want;
  }
  return carried;
}

void Presenter::redraw_all() {
  Canvas::Fresh f;
  if (!canvas_.fresh(f)) return;
  stale_ = false;
  colours_ = f.colours;
  band_pixels_ = f.band_pixels;
  const Placement p = place_picture(f.shown_w, f.shown_h, screen_w_, screen_h_);
  scaler_.configure(screen_w_, screen_h_, p);
  canvas_.placed(p);
  if (!f.black && band_pixels_ == 0) blacken_bars(f);
  const Rect all{0, 0, f.width - 1, f.height - 1};
  if (!all.empty()) draw({&all, 1});
}

void Presenter::draw(std::span<const Rect> rects) {
  if (band_pixels_ > 0) {
    for (const Rect& r : rects) draw_in_bands(r);
    canvas_.show(rects);
    return;
  }
  std::size_t pitch = 0;
  std::uint32_t* out = canvas_.pixels(pitch);
  if (out == nullptr) return;
  for (const Rect& r : rects) scaler_.draw(shown_.data(), colours_, out, pitch, r);
  // All at once: a window system may answer each showing with a round trip.
  canvas_.show(rects);
}

void Presenter::blacken_bars(const Canvas::Fresh& f) {
  std::size_t pitch = 0;
  std::uint32_t* out = canvas_.pixels(pitch);
  if (out == nullptr) return;
  const std::uint32_t black = f.colours[0];
  const Rect& a = scaler_.placement().area;
  const auto rows = [&](int from, int to) {
    if (from < to) fill(out + static_cast<std::size_t>(from) * pitch, static_cast<std::size_t>(to - from) * pitch, black);
  };
  if (a.empty()) {
    rows(0, f.height);
    return;
  }
  rows(0, a.y0);
  rows(a.y1 + 1, f.height);
  for (int y = a.y0; y <= a.y1; ++y) {
    std::uint32_t* row = out + static_cast<std::size_t>(y) * pitch;
    fill(row, static_cast<std::size_t>(a.x0), black);
    fill(row + a.x1 + 1, static_cast<std::size_t>(f.width - a.x1 - 1), black);
  }
}

void Presenter::draw_in_bands(const Rect& r) {
  const int rows = std::max(1, band_pixels_ / r.width());
  for (int y = r.y0; y <= r.y1; y += rows) {
    const Rect band{r.x0, y, r.x1, std::min(y + rows - 1, r.y1)};
    std::size_t pitch = 0;
    std::uint32_t* out = canvas_.band(band, pitch);
    if (out == nullptr) return;
    // The bars beside the picture are black; what the picture covers the scaler fills.
    const Rect& a = scaler_.placement().area;
    if (band.x0 < a.x0 || band.x1 > a.x1 || band.y0 < a.y0 || band.y1 > a.y1) {
      for (int row = 0; row < band.height(); ++row) {
        std::fill_n(out + static_cast<std::size_t>(row) * pitch, band.width(), 0u);
      }
    }
    scaler_.draw(shown_.data(), colours_, out, pitch, band, {band.x0, band.y0});
    canvas_.show_band(band);
  }
}

Point Presenter::to_screen(int canvas_w, int canvas_h, int x, int y) const {
  const Placement p = stale_ ? place_picture(canvas_w, canvas_h, screen_w_, screen_h_) : scaler_.placement();
  return window_to_screen(p, screen_w_, screen_h_, x, y);
}

}  // namespace hv
