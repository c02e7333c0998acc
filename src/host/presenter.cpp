#include "host/presenter.hpp"

namespace hv {

void Presenter::set_screen(int width, int height) {
  if (width == screen_w_ && height == screen_h_ && !shown_.empty()) return;
  screen_w_ = width;
  screen_h_ = height;
  shown_.resize(width, height);
  stale_ = true;  // a new picture size: place it afresh
}

std::int64_t Presenter::present(const Framebuffer& fb, bool pointer_shown) {
  set_screen(fb.width(), fb.height());
  const Rect d = shown_.take(fb, stale_);
  const std::int64_t carried = d.empty() ? 0 : static_cast<std::int64_t>(d.width()) * d.height();
  if (stale_) {
    redraw_all();
  } else if (!d.empty()) {
    draw(scaler_.window_rect(d));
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
  const Placement p = place_picture(f.shown_w, f.shown_h, screen_w_, screen_h_);
  scaler_.configure(screen_w_, screen_h_, p);
  canvas_.placed(p);
  draw(Rect{0, 0, f.width - 1, f.height - 1});
}

void Presenter::draw(const Rect& r) {
  std::size_t pitch = 0;
  std::uint32_t* out = r.empty() ? nullptr : canvas_.pixels(pitch);
  if (out == nullptr) return;
  scaler_.draw(shown_.data(), colours_, out, pitch, r);
  canvas_.show(r);
}

Point Presenter::to_screen(int canvas_w, int canvas_h, int x, int y) const {
  const Placement p = stale_ ? place_picture(canvas_w, canvas_h, screen_w_, screen_h_) : scaler_.placement();
  return window_to_screen(p, screen_w_, screen_h_, x, y);
}

}  // namespace hv
