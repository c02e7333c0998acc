#include "host/square_wave.hpp"

#include <algorithm>
#include <cmath>

namespace hv {

SquareWave::SquareWave(double sample_rate, double amplitude) : rate_(sample_rate), amplitude_(amplitude) {}

void SquareWave::reset() {
  events_.clear();
  next_ = 0;
  level_ = carry_ = 0;
  on_ = false;
  edge_ = 0;
}

void SquareWave::switch_on(double at, double hz) { events_.push_back(Switch{at, hz}); }

void SquareWave::switch_off(double at) { events_.push_back(Switch{at, 0}); }

void SquareWave::step(double at, double level, double& now_corr, double& next_corr) const {
  // polyBLEP: the ideal step's residue over the sample just before it and the one
  // just after it. d is where the step falls between sample n and n + 1.
  const double n = static_cast<double>(next_);
  const double d = std::clamp(at - n, 0.0, 1.0);
  const double h = (level - level_) / 2;
  now_corr += h * (1 - d) * (1 - d);
  next_corr -= h * d * d;
}

void SquareWave::render(std::int16_t* out, int n) {
  for (int i = 0; i < n; ++i) {
    const double limit = static_cast<double>(next_) + 1;
    double value = level_;
    double now_corr = carry_, next_corr = 0;
    // Every step up to the next sample, in order: switches first where they meet an edge.
    for (;;) {
      const double edge_at = on_ ? start_ + static_cast<double>(edge_) * half_ : INFINITY;
      const bool have_switch = !events_.empty() && events_.front().at <= limit;
      if (have_switch && events_.front().at <= edge_at) {
        const Switch s = events_.front();
        events_.pop_front();
        const double at = std::max(s.at, static_cast<double>(next_));
        if (on_ && s.hz > 0) {
          // A new pitch while sounding: the wave goes on from the same point of its
          // half cycle, with no step, so that a run of tones does not click.
          const double half = rate_ / (2 * s.hz);
          const double into = std::clamp((at - (start_ + static_cast<double>(edge_ - 1) * half_)) / half_, 0.0, 1.0);
          start_ = at - (static_cast<double>(edge_ - 1) + into) * half;
          half_ = half;
          continue;
        }
        const double target = s.hz > 0 ? amplitude_ : 0.0;
        step(at, target, now_corr, next_corr);
        level_ = target;
        on_ = s.hz > 0;
        if (on_) {
          start_ = at;
          half_ = rate_ / (2 * s.hz);
          edge_ = 1;
        }
      } else if (edge_at <= limit) {
        step(edge_at, -level_, now_corr, next_corr);
        level_ = -level_;
        ++edge_;
      } else {
        break;
      }
    }
    const double v = std::round(value + now_corr);
    out[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
    carry_ = next_corr;
    ++next_;
  }
}

}  // namespace hv
