// The speaker's square wave as samples: switched on and off at fractional sample
// positions, starting and ending at the neutral level, with every step band-limited
// by polyBLEP so that high harmonics do not fold back as audible aliases.
#pragma once

#include <cstdint>
#include <deque>

namespace hv {

class SquareWave {
 public:
  SquareWave(double sample_rate, double amplitude);

  // Positions are in samples of this stream, not earlier than position(); a switch
  // that comes too late takes effect at once. Switched on while on, the wave keeps
  // its phase and takes the new pitch.
  void switch_on(double at, double hz);
  void switch_off(double at);

  // Writes the next n samples.
  void render(std::int16_t* out, int n);
  // Index of the next sample to be written.
  std::int64_t position() const { return next_; }
  // Nothing sounds and nothing is waiting to be switched.
  bool quiet() const { return !on_ && events_.empty() && carry_ == 0.0; }
  // Back to silence at position 0 (a new stream).
  void reset();

 private:
  struct Switch {
    double at;
    double hz;  // 0 for off
  };
  // Adds a step to `level` at `at` (between sample n and n + 1) to the two samples around it.
  void step(double at, double level, double& now_corr, double& next_corr) const;

  double rate_, amplitude_;
  std::deque<Switch> events_;
  std::int64_t next_ = 0;
  double level_ = 0;  // the ideal square's value at the next sample
  double carry_ = 0;  // correction already owed to the next sample
  bool on_ = false;
  double start_ = 0, half_ = 0;  // the tone's first edge and half period, in samples
  std::int64_t edge_ = 0;        // index of the tone's next edge (edge 0 is the switch-on)
};

}  // namespace hv
