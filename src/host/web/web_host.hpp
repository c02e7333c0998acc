// The browser: a canvas on the page, the page's keys and mouse, WebAudio, and
// waits that give the thread back to the browser (the program is compiled with
// Asyncify, so a wait suspends it and the page's event loop runs meanwhile).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "seam/host.hpp"
#include "host/presenter.hpp"
#include "host/waits.hpp"
#include "host/web/web_speaker.hpp"

namespace hv {

class WebHost : public Host, private Canvas, private WaitSteps {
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
  void showing(const Showing& now) override;

  // The program has ended with this exit code: the page says so.
  void ended(int exit_code);
  // The page goes to full screen at the first key or tap, as a browser allows.
  void full_screen_at_first_input();

  // The page's audio stream asks for its next samples.
  const float* fill_audio(int n) { return speaker_.fill(n, monotonic_ns()); }

 private:
  // Moves the page's events into the pending queue; redraws after a resize.
  void take_events() override;
  // The other steps of the waits.
  std::int64_t now_ns() override { return monotonic_ns(); }
  bool input_pending() const override { return !pending_.empty(); }
  void service(std::int64_t now) override { speaker_.service(now); }
  std::int64_t next_service_ns() const override { return speaker_.next_service_ns(); }
  void sleep_until(std::int64_t t) override;
  // The page's canvas as the presenter's.
  bool fresh(Fresh& f) override;
  std::uint32_t* pixels(std::size_t& pitch) override;
  void show(std::span<const Rect> rects) override;
  void show_pointer(bool shown) override;
  void placed(const Placement& p) override;

  // A program that runs without waiting still gives the browser a turn this often.
  static constexpr std::int64_t turn_ns = 4'000'000;

  std::deque<InputEvent> pending_;
  std::vector<InputEvent> scratch_;
  WebSpeaker speaker_;
  int canvas_w_ = 0, canvas_h_ = 0;
  std::int64_t woke_ns_ = 0;  // when the browser last gave the thread back
  std::unique_ptr<std::uint32_t[]> pixels_;  // the canvas, RGBA
  std::size_t pixel_count_ = 0;
  std::array<std::uint32_t, 16> colours_{};
  std::array<std::uint8_t, 48> palette_rgb_{};
  Presenter presenter_{*this};
};

}  // namespace hv
