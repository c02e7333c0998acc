#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "host/square_wave.hpp"

namespace hv::test {
namespace {

constexpr double rate = 48000;
constexpr double amplitude = 8192;

std::vector<std::int16_t> render(SquareWave& w, int n) {
  std::vector<std::int16_t> s(static_cast<std::size_t>(n));
  w.render(s.data(), n);
  return s;
}

// Pitch from the rising zero crossings between two sample indices, interpolated.
double pitch(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t i = from; i + 1 < to; ++i) {
    if (s[i] < 0 && s[i + 1] >= 0) {
      const double t = static_cast<double>(i) + static_cast<double>(-s[i]) / (s[i + 1] - s[i]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  return crossings < 2 ? 0 : (crossings - 1) * rate / (last - first);
}

// Amplitude of the component at hz (Goertzel over the whole stretch).
double magnitude(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to, double hz) {
  double re = 0, im = 0;
  for (std::size_t i = from; i < to; ++i) {
    const double a = 2 * std::numbers::pi * hz * static_cast<double>(i) / rate;
    re += s[i] * std::cos(a);
    im += s[i] * std::sin(a);
  }
  return 2 * std::hypot(re, im) / static_cast<double>(to - from);
}

TEST(SquareWave, PitchLengthAndLevelAsAsked) {
  struct Case {
    double hz, on, off;
  };
  for (const Case c : {Case{1193180.0 / 2840, 100.25, 2736.5}, Case{130.0007, 480, 480 + 5273}, Case{896.03, 7.9, 20000},
                       Case{32000, 10, 1000}}) {
    SCOPED_TRACE(c.hz);
    SquareWave w(rate, amplitude);
    w.switch_on(c.on, c.hz);
    w.switch_off(c.off);
    const auto s = render(w, static_cast<int>(c.off) + 500);
    // Silent exactly before the switch-on sample and after the switch-off one.
    std::size_t first = s.size(), last = 0;
    int peak = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] != 0) {
        first = std::min(first, i);
        last = i;
      }
      peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    }
    EXPECT_GE(static_cast<double>(first), c.on - 1);
    EXPECT_LE(static_cast<double>(first), c.on + 1);
    EXPECT_GE(static_cast<double>(last), c.off - 1);
    EXPECT_LE(static_cast<double>(last), c.off + 1);
    EXPECT_LE(peak, amplitude + 1);
    if (c.hz < 5000) {
      EXPECT_GE(peak, amplitude - 1);
      EXPECT_NEAR(pitch(s, static_cast<std::size_t>(c.on) + 2, static_cast<std::size_t>(c.off) - 2), c.hz, 0.01);
    }
    EXPECT_TRUE(w.quiet());
  }
}

TEST(SquareWave, FoldedHarmonicsAreFarBelowTheNaiveSquares) {
  // At 3100 Hz the 15th harmonic (46.5 kHz) folds back to 1500 Hz; a plain square
  // has it at 1/15 of the fundamental.
  SquareWave w(rate, amplitude);
  w.switch_on(0.3, 3100);
  const auto s = render(w, 48000);
  const double fundamental = magnitude(s, 0, s.size(), 3100);
  EXPECT_NEAR(fundamental, 4 / std::numbers::pi * amplitude, 0.05 * amplitude);
  EXPECT_LT(magnitude(s, 0, s.size(), 1500) / fundamental, 1.0 / 150);
  EXPECT_LT(magnitude(s, 0, s.size(), 4700) / fundamental, 1.0 / 150);  // the 17th
}

TEST(SquareWave, BackToBackTonesEachStartAfresh) {
  SquareWave w(rate, amplitude);
  const double len = 5272.8;
  w.switch_on(10, 180);
  w.switch_off(10 + len);
  w.switch_on(10 + len + 0.01, 190);
  w.switch_off(10 + 2 * len);
  const auto s = render(w, 12000);
  EXPECT_NEAR(pitch(s, 12, static_cast<std::size_t>(len + 8)), 180, 0.01);
  EXPECT_NEAR(pitch(s, static_cast<std::size_t>(len + 12), static_cast<std::size_t>(2 * len + 8)), 190, 0.01);
  // The second tone begins with its rising half wave, like the first.
  EXPECT_GT(s[static_cast<std::size_t>(len + 10 + 20)], amplitude / 2);
  EXPECT_GT(s[30], amplitude / 2);
}

// Switched on while sounding, the wave takes the new pitch from the point of its half
// wave it has reached: the half wave across the change lies between the two.
TEST(SquareWave, ANewPitchWhileSoundingKeepsThePhase) {
  SquareWave w(rate, amplitude);
  const double h180 = rate / 360, h190 = rate / 380;
  w.switch_on(10, 180);
  const double change = 10 + 20.4 * h180;  // four tenths into a half wave
  w.switch_on(change, 190);
  const double off = change + 30 * h190;
  w.switch_off(off);
  const auto s = render(w, 12000);
  std::vector<std::size_t> edges;
  for (std::size_t i = 12; static_cast<double>(i) < off - 2; ++i) {
    if ((s[i] >= 0) != (s[i - 1] >= 0)) edges.push_back(i);
  }
  for (std::size_t k = 1; k < edges.size(); ++k) {
    const double run = static_cast<double>(edges[k] - edges[k - 1]);
    EXPECT_GE(run, h190 - 1) << "half wave " << k;
    EXPECT_LE(run, h180 + 1) << "half wave " << k;
  }
  // The half wave across the change: 0.4 of one at 180 Hz, 0.6 of one at 190 Hz.
  const auto across =
      std::find_if(edges.begin(), edges.end(), [&](std::size_t e) { return static_cast<double>(e) > change; });
  ASSERT_NE(across, edges.end());
  EXPECT_NEAR(static_cast<double>(*across) - change, 0.6 * h190, 1.0);
}

TEST(SquareWave, LateSwitchTakesEffectAtOnce) {
  SquareWave w(rate, amplitude);
  render(w, 1000);
  w.switch_on(200, 440);  // already played
  const auto s = render(w, 10);
  EXPECT_EQ(w.position(), 1010);
  EXPECT_GT(s[1], amplitude / 2);
}

}  // namespace
}  // namespace hv::test
