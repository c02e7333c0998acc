// The simulated host: virtual time, scripted input, a tone log. For tests and tools.
#pragma once

#include <cstdint>
#include <functional>
#include <deque>
#include <map>
#include <vector>

#include "host/tone_record.hpp"
#include "seam/host.hpp"

namespace hv {

// Thrown when a simulated run reaches its end (or can never see input again).
struct SimEnd {};

class SimHost : public Host {
 public:
  // Virtual time starts at 0 on the monotonic clock and at `start` on the local clock.
  explicit SimHost(LocalTime start = LocalTime{});
  // Scheduled actions hold this host; a copy would act on the original.
  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;

  static constexpr std::int64_t ns(double seconds) { return static_cast<std::int64_t>(seconds * 1e9 + (seconds >= 0 ? 0.5 : -0.5)); }

  // Scheduled at virtual instants (nanoseconds on the monotonic clock).
  void key_at(std::int64_t t, std::uint8_t ch, std::uint8_t scan);
  void mouse_at(std::int64_t t, int x, int y, std::uint8_t buttons);
  void break_at(std::int64_t t);
  void action_at(std::int64_t t, std::function<void()> action);
  // Moves the local clock by the given seconds at t, as when the clock is set.
  void clock_jump_at(std::int64_t t, std::int64_t seconds);
  void end_at(std::int64_t t);

  // The local clock in a time zone, by its rules (summer time), from the local start
  // read in that zone: the zone's conversions, to seconds since 1970 UTC and back.
  struct Zone {
    std::int64_t (*utc_seconds)(const LocalTime& local);
    LocalTime (*local_time)(std::int64_t utc_seconds, std::int64_t nanos);
  };
  void follow_zone(const Zone& zone);

  // Input delivered now, as if it had just arrived.
  void push(const InputEvent& e) { pending_.push_back(e); }

  void set_now(std::int64_t t) { now_ = t; }
  std::int64_t now() const { return now_; }
  const std::vector<ToneRecord>& tones() const { return tones_; }
  // Room for the tone log, so that a long run's memory can be measured.
  void reserve_tones(std::size_t n) { tones_.reserve(n); }
  std::uint64_t presents() const { return presents_; }
  // The dirty rectangles presented and the screen pixels in them, as a window would show them.
  std::uint64_t presented_rects() const { return presented_rects_; }
  std::uint64_t presented_pixels() const { return presented_pixels_; }
  std::uint64_t yields() const { return yields_; }
  std::uint64_t blocking_yields() const { return blocking_yields_; }
  void set_display_available(bool available) { display_available_ = available; }
  void set_mouse_present(bool present) { mouse_present_ = present; }
  // Time that an empty, non-blocking yield takes.
  void set_yield_step(std::int64_t step) { yield_step_ = step; }

  std::int64_t monotonic_ns() override { return now_; }
  LocalTime local_time() override;
  void wait_until(std::int64_t deadline_ns) override;
  void yield(bool may_block) override;
  bool next_event(InputEvent& event) override;
  bool has_mouse() override { return mouse_present_; }
  bool open_display(int width, int height) override;
  void present(const class Framebuffer& fb, bool pointer_shown) override;
  void speaker_on(double hz) override;
  void speaker_off() override;
  void showing(const Showing& now) override {
    if (keep_told_) told_.push_back({now_, now});
  }

  // What the program told of its screen, and when; kept only when asked, so that a
  // long run's memory stays flat.
  void keep_told(bool keep) { keep_told_ = keep; }
  struct Told {
    std::int64_t at;
    Showing showing;
  };
  const std::vector<Told>& told() const { return told_; }

 private:
  struct Item {
    enum class Kind { input, action, end } kind;
    InputEvent input;
    std::function<void()> action;
  };
  void schedule(std::int64_t t, Item item);
  // Moves time forward to `limit`, running actions on the way; stops early at the
  // first input, which becomes pending.
  void advance(std::int64_t limit);

  LocalTime start_;
  std::int64_t start_epoch_s_ = 0;  // local start as seconds since 1970 (no zone, or UTC in a zone)
  Zone zone_{};
  std::int64_t start_nanos_ = 0;
  std::int64_t wall_offset_s_ = 0;
  std::int64_t now_ = 0;
  std::int64_t yield_step_ = 1'000'000;
  std::multimap<std::int64_t, Item> schedule_;
  std::deque<InputEvent> pending_;
  std::vector<ToneRecord> tones_;
  std::vector<Told> told_;
  bool keep_told_ = false;
  bool display_available_ = true;
  bool mouse_present_ = true;
  std::uint64_t presents_ = 0, yields_ = 0, blocking_yields_ = 0;
  std::uint64_t presented_rects_ = 0, presented_pixels_ = 0;
};

// The local date and time at the seconds since 1970-01-01 00:00:00 (no time zone).
LocalTime local_from_epoch(std::int64_t seconds, std::int64_t nanos);

}  // namespace hv
