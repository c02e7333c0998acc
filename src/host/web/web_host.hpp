// The browser: a canvas on the page, the page's keys and mouse, WebAudio, and
// waits that give the thread back to the browser (the program is compiled with
// Asyncify, so a wait suspends it and the page's event loop runs meanwhile).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "seam/host.hpp"
#include "host/letterbox.hpp"
#include "host/scaler.hpp"
#include "host/shown_picture.hpp"
#include "host/web/web_speaker.hpp"

namespace hv {

class WebHost : public Host {
 public:
  WebHost();

  std::int64_t monotonic_ns() override;
  LocalTime local_time() override;
  void wait_until(std::int64_t deadline_ns) override;
  void yield(bool may_block) override;
  bool next_event(InputEvent& event) override;
  bool open_display(int width, int height) override;
  void present(const Framebuffer& fb, bool pointer_shown) override;
  void speaker_on(double hz) override;
  void speaker_off() override;

  // The program has ended with this exit code: the page says so.
  void ended(int exit_code);

  // The page's audio stream asks for its next samples.
  const float* fill_audio(int n) { return speaker_.fill(n, monotonic_ns()); }

 private:
  // Moves the page's events into the pending queue; redraws after a resize.
  void pump();
  void sleep_ms(double ms);
  void redraw_all();
  void draw(const Rect& canvas_rect);

  std::deque<InputEvent> pending_;
  std::vector<InputEvent> scratch_;
  WebSpeaker speaker_;
  int screen_w_ = 640, screen_h_ = 480;
  int canvas_w_ = 0, canvas_h_ = 0;
  bool stale_ = true;                // the canvas needs the whole picture
  ShownPicture shown_;
  std::vector<std::uint32_t> pixels_;  // the canvas, RGBA
  std::array<std::uint32_t, 16> colours_{};
  std::array<std::uint8_t, 48> palette_rgb_{};
  Scaler scaler_;
  int pointer_ = -1;
};

}  // namespace hv
