// The PC speaker on the page's audio stream. The stream runs only while tones
// sound and for a short while after, since a running stream wakes the page many
// times a second even when it plays nothing.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "host/tone_stream.hpp"

namespace hv {

class WebSpeaker {
 public:
  static constexpr double level = 0.25 * 32767;
  // Between a switch and its sound: the stream's own buffering (two blocks of
  // 1024 samples at 48 kHz) and a few milliseconds to spare.
  static constexpr std::int64_t latency_ns = 50'000'000;
  static constexpr std::int64_t close_after_ns = 500'000'000;
  // Where a tone landed in the stream, in samples, and when it was switched.
  struct Tone {
    double on_frame = 0, off_frame = -1, hz = 0;
    std::int64_t on_ns = 0, off_ns = -1;
  };

  void on(std::int64_t ns, double hz);
  void off(std::int64_t ns);
  void service(std::int64_t now_ns);
  std::int64_t next_service_ns() const {
    return open_ && !sounding_ ? next_service_ : std::numeric_limits<std::int64_t>::max();
  }
  // Called by the stream for its next n samples (floats in -1..1).
  const float* fill(int n, std::int64_t called_ns);
  double sample_rate() const { return stream_.rate(); }

 private:
  bool open(std::int64_t anchor_ns);
  void close();

  bool open_ = false;
  bool sounding_ = false;
  std::int64_t next_service_ = 0;
  ToneStream stream_{48000, level, latency_ns};
  std::vector<std::int16_t> samples_;
  std::vector<float> floats_;
  Tone tone_{0, 0, 0, 0, 0};  // the last tone switched on; reported when it ends
};

}  // namespace hv
