// The PC speaker on the page's audio stream, which runs only while tones sound and
// for a short while after.
#pragma once

#include <cstdint>
#include <vector>

#include "host/speaker_session.hpp"

namespace hv {

class WebSpeaker {
 public:
  static constexpr double level = 0.25 * 32767;
  // Between a switch and its sound: the stream's own buffering (two blocks of
  // 1024 samples at 48 kHz) and a few milliseconds to spare.
  static constexpr std::int64_t latency_ns = 50'000'000;
  // Silent this long, the stream is suspended: sooner than a device elsewhere, since
  // each of its blocks is a callback on the program's thread. Still past the latency
  // and a block, so that the last tone plays out; the tones that follow one another
  // (a chime, a bell's beeps) come back to back and keep it open.
  static constexpr std::int64_t close_after_ns = 150'000'000;

  void on(std::int64_t ns, double hz);
  void off(std::int64_t ns) { session_.off(ns); }
  void service(std::int64_t now_ns);
  std::int64_t next_service_ns() const { return session_.next_service_ns(); }
  // Called by the stream for its next n samples (floats in -1..1).
  const float* fill(int n, std::int64_t called_ns);
  double sample_rate() const { return session_.rate(); }

 private:
  SpeakerSession session_{48000, level, latency_ns, close_after_ns};
  std::vector<std::int16_t> samples_;
  std::vector<float> floats_;
};

}  // namespace hv
