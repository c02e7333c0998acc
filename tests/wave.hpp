// Measures of a recorded square wave, for the speaker's tests.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hv::test {

// Pitch from the interpolated rising zero crossings within [from, to) of samples at this rate.
inline double pitch(const std::vector<std::int16_t>& s, double from, double to, double rate) {
  double first = -1, last = -1;
  int n = 0;
  for (auto i = static_cast<std::size_t>(std::ceil(from)); i + 1 < static_cast<std::size_t>(to); ++i) {
    if (s[i] < 0 && s[i + 1] >= 0) {
      const double t = static_cast<double>(i) + static_cast<double>(-s[i]) / (s[i + 1] - s[i]);
      if (first < 0) first = t;
      last = t;
      ++n;
    }
  }
  return n < 2 ? 0 : (n - 1) * rate / (last - first);
}

}  // namespace hv::test
