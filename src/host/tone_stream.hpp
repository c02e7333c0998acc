// The speaker's switches placed in an audio stream: each one a fixed latency after
// it was asked for, on the stream's own sample clock. Shared by the hosts that play
// tones through an audio device.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "host/square_wave.hpp"
#include "host/tone_record.hpp"

namespace hv {

class ToneStream {
 public:
  // A switch on this soon after a switch off is a change of pitch: the wave goes on
  // without a break, as the speaker's timer does when given a new count.
  static constexpr std::int64_t change_within_ns = 1'000'000;

  ToneStream(double rate, double amplitude, std::int64_t latency_ns);

  // A new stream (at the given rate) whose first sample plays latency after anchor_ns.
  void start(std::int64_t anchor_ns, double rate);
  void on(std::int64_t ns, double hz);
  void off(std::int64_t ns);
  // Nothing waits to be placed and the wave has gone quiet after the last switch.
  bool played_out() const;
  double rate() const { return rate_; }
  std::int64_t latency_ns() const { return latency_ns_; }
  std::int64_t position() const { return wave_.position(); }

  // Writes the next n samples, asked for at called_ns; reports the tone whose start
  // or end was placed in them (its end_ns -1 while it sounds on).
  void render(std::int16_t* out, int n, std::int64_t called_ns, const std::function<void(const ToneRecord&)>& placed);

 private:
  struct Switch {
    std::int64_t ns;
    double hz;            // 0 for off
    bool change = false;  // an off that a new pitch follows at once
  };

  double rate_, amplitude_;
  std::int64_t latency_ns_;
  std::deque<Switch> switches_;
  SquareWave wave_;
  std::int64_t anchor_ns_ = 0;  // the instant that maps to the latency's frame + slip_
  double slip_ = 0;             // frames added when the stream fell behind its latency
  double last_frame_ = 0;       // where the last switch landed
  ToneRecord tone_{0, 0, 0, -1, -1, -1};  // the last tone switched on
};

}  // namespace hv
