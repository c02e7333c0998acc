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

  void on(std::int64_t ns, double hz);
  void off(std::int64_t ns) { session_.off(ns); }
  void service(std::int64_t now_ns);
  std::int64_t next_service_ns() const { return session_.next_service_ns(); }
  // Called by the stream for its next n samples (floats in -1..1).
  const float* fill(int n, std::int64_t called_ns);
  double sample_rate() const { return session_.rate(); }

 private:
  SpeakerSession session_{48000, level, latency_ns};
  std::vector<std::int16_t> samples_;
  std::vector<float> floats_;
};

}  // namespace hv
