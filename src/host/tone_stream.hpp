// The speaker's switches placed in an audio stream: each one a fixed latency after
// it was asked for, on the stream's own sample clock. Shared by the hosts that play
// tones through an audio device.
//
// The stream's clock starts at its first fill: frame 0 goes to the device then, and
// from there a frame's place follows from its number alone, however late a fill
// comes; a switch asked for at ns lands at (ns - first fill) * rate + latency. Only a
// fill that comes after its frames were due means the device ran dry (an underrun):
// from then on it sounds late by that much, which is taken back in the next silence.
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

  // A new stream at the given rate, asked for at anchor_ns; its clock starts at its
  // first fill.
  void start(std::int64_t anchor_ns, double rate);
  void on(std::int64_t ns, double hz);
  void off(std::int64_t ns);
  // Nothing waits to be placed and the wave has gone quiet after the last switch.
  bool played_out() const;
  double rate() const { return rate_; }
  std::int64_t latency_ns() const { return latency_ns_; }
  std::int64_t position() const { return wave_.position(); }
  // Fills that came after their frames were due, and switches that came after their
  // frame was filled, in all the streams so far.
  int underruns() const { return underruns_; }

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
  bool filled_ = false;         // the first fill has set the anchor
  std::int64_t anchor_ns_ = 0;  // the instant that maps to the latency's frame + slip_
  double slip_ = 0;             // frames added when the stream fell behind its latency
  double owed_ = 0;             // frames the device ran late, to take back in a silence
  double last_frame_ = 0;       // where the last switch landed
  int underruns_ = 0;
  ToneRecord tone_{0, 0, 0, -1, -1, -1};  // the last tone switched on
};

}  // namespace hv
