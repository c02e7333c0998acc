#include "host/web/web_host.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "host/calendar.hpp"
#include "host/web/web_keys.hpp"
#include "host/web/web_page.hpp"
#include "seam/framebuffer.hpp"

namespace hv {

namespace {

// The one host on the page, for the audio stream's callback.
WebHost* the_host = nullptr;

}  // namespace

// The audio stream's callback: the next n samples.
extern "C" EMSCRIPTEN_KEEPALIVE const float* hv_web_fill(int n) {
  static const std::vector<float> silence(16384, 0.0f);
  if (the_host == nullptr || n > 16384) return silence.data();
  return the_host->fill_audio(n);
}

WebHost::WebHost() {
  the_host = this;
  for (std::size_t i = 0; i < colours_.size(); ++i) {
    const Rgb& c = palette()[i];
    // RGBA in memory order, as canvas image data has it.
    colours_[i] = static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 |
                  static_cast<std::uint32_t>(c.b) << 16 | 0xFF000000u;
    palette_rgb_[3 * i] = c.r;
    palette_rgb_[3 * i + 1] = c.g;
    palette_rgb_[3 * i + 2] = c.b;
  }
}

std::int64_t WebHost::monotonic_ns() { return static_cast<std::int64_t>(std::llround(page_now_ms() * 1e6)); }

LocalTime WebHost::local_time() {
  int v[7] = {};
  page_local_time(v);
  return calendar_time(v[0], v[1], v[2], v[3], v[4], v[5], static_cast<std::int64_t>(v[6]) * 1'000'000);
}

void WebHost::take_events() {
  // A new size first, so that the clicks after it are placed on the new picture.
  if (page_take_resize()) {
    presenter_.mark_stale();
    if (presenter_.has_picture()) presenter_.redraw_all();
  }
  PageEvent e;
  while (page_next_event(e)) {
    if (e.kind == 1) {
      BrowserKey k;
      k.code = e.code;
      k.key = e.key;
      k.ctrl = (e.mods & 1) != 0;
      k.alt = (e.mods & 2) != 0;
      k.shift = (e.mods & 4) != 0;
      k.meta = (e.mods & 8) != 0;
      scratch_.clear();
      read_browser_key(k, scratch_);
      pending_.insert(pending_.end(), scratch_.begin(), scratch_.end());
    } else if (e.kind == 2) {
      const Point s = presenter_.to_screen(canvas_w_, canvas_h_, e.x, e.y);
      InputEvent m;
      m.kind = EventKind::mouse;
      m.x = s.x;
      m.y = s.y;
      m.buttons = static_cast<std::uint8_t>(e.buttons & (button_left | button_right));
      pending_.push_back(m);
    }
  }
}

void WebHost::sleep_until(std::int64_t t) {
  page_wait(t == never ? -1.0 : static_cast<double>(std::max<std::int64_t>(t - monotonic_ns(), 0)) / 1e6);
  woke_ns_ = monotonic_ns();
}

void WebHost::wait_until(std::int64_t deadline_ns) { hv::wait_until(*this, deadline_ns); }

void WebHost::yield(bool may_block) {
  take_events();
  speaker_.service(monotonic_ns());
  if (!pending_.empty()) return;
  if (!may_block) {
    // One turn of the browser's event loop: the canvas shows, input comes in. Not
    // when the browser had its turn a moment ago, as when the clock reads the keys
    // right after its wait: the page would only wake once more for nothing.
    const std::int64_t now = monotonic_ns();
    if (now - woke_ns_ < turn_ns) return;
    page_wait(0);
    woke_ns_ = monotonic_ns();
    take_events();
    return;
  }
  // Idle: nothing changes on the screen until input arrives.
  wait_for_input(*this);
}

bool WebHost::next_event(InputEvent& event) {
  if (pending_.empty()) take_events();
  if (pending_.empty()) return false;
  event = pending_.front();
  pending_.pop_front();
  return true;
}

bool WebHost::open_display(int width, int height) {
  presenter_.set_screen(width, height);
  return true;
}

void WebHost::present(const Framebuffer& fb, bool pointer_shown) { presenter_.present(fb, pointer_shown); }

bool WebHost::fresh(Fresh& f) {
  // The size read now is the newest: a resize the page reported before it needs no
  // second drawing.
  page_take_resize();
  page_canvas_size(canvas_w_, canvas_h_);
  const std::size_t n = static_cast<std::size_t>(canvas_w_) * static_cast<std::size_t>(canvas_h_);
  if (n != pixel_count_) {
    pixels_.reset();  // the old canvas goes before the new one is taken
    pixels_.reset(n ? new std::uint32_t[n] : nullptr);
    pixel_count_ = n;
  }
  // Not blackened here: the picture covers most of it, and the first picture is
  // drawn by the browser's first, unoptimised code, where filling 1280x960 pixels
  // takes 3 ms; the presenter blackens only the bars beside the picture.
  f.black = false;
  f.width = f.shown_w = canvas_w_;
  f.height = f.shown_h = canvas_h_;
  f.colours = colours_;
  return true;
}

std::uint32_t* WebHost::pixels(std::size_t& pitch) {
  pitch = static_cast<std::size_t>(canvas_w_);
  return pixels_.get();
}

void WebHost::show(std::span<const Rect> rects) {
  // Each on its own: only the changed pixels reach the canvas.
  for (const Rect& r : rects) page_blit(pixels_.get(), canvas_w_, canvas_h_, r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1);
}

void WebHost::show_pointer(bool shown) { page_pointer(shown); }

void WebHost::placed(const Placement& p) {
  page_placed(p.area.x0, p.area.y0, p.area.width(), p.area.height(), presenter_.screen_w(), presenter_.screen_h(),
              presenter_.picture(), palette_rgb_.data());
}

void WebHost::showing(const Showing& now) {
  const char* scene = "starting";
  switch (now.scene) {
    case Scene::starting: break;
    case Scene::title: scene = "title"; break;
    case Scene::panel: scene = "panel"; break;
    case Scene::menu: scene = "menu"; break;
    case Scene::dialog: scene = "dialog"; break;
    case Scene::notice: scene = "notice"; break;
    case Scene::clock: scene = "clock"; break;
  }
  page_showing(scene, now.label, now.time);
}

void WebHost::ended(int exit_code) { page_ended(exit_code); }

void WebHost::full_screen_at_first_input() { page_full_screen_at_first_input(); }

void WebHost::speaker_on(double hz) { speaker_.on(monotonic_ns(), hz); }

void WebHost::speaker_off() { speaker_.off(monotonic_ns()); }

}  // namespace hv
