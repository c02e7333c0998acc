// The speaker through SDL's disk audio driver: the samples in the file, judged by
// pitch and by the frames the host logged, and the instants it logged, never before
// the boundary the tick arithmetic names. How soon after it a tone ends is the
// program's wake-up, which a loaded machine puts late: that a tone ends at its
// boundary, and where in the stream, is tested in virtual time (tone_stream_test.cpp).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/sdl/sdl_speaker.hpp"
#include "machine/tick_clock.hpp"
#include "machine/ticks.hpp"
#include "sdl/process.hpp"
#include "temp_dir.hpp"
#include "wave.hpp"

namespace hv::test {
namespace {

constexpr double rate = 48000;

struct Tone {
  double on_frame, off_frame, hz;
  long long on_ns, off_ns;
};

struct Rendered {
  std::vector<Tone> tones;
  std::vector<std::int16_t> samples;
  // The device may play whole buffers of silence before the first one the host
  // fills: the file's position of the host's frame 0.
  double lead = 0;
};

// Where the signal starts and ends in the file.
std::pair<std::size_t, std::size_t> extent(const std::vector<std::int16_t>& s) {
  std::size_t first = s.size(), last = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != 0) {
      first = std::min(first, i);
      last = i;
    }
  }
  return {first, last};
}

Rendered render(const char* program) {
  Rendered r;
  const TestDir dir;
  const std::string file = dir.file(std::string(program) + ".raw");
  const Finished f = run({HV_SDL_PROBE, program},
                         {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", file}, {"SDL_VIDEODRIVER", "dummy"}});
  EXPECT_EQ(f.status, 0) << f.err;
  std::istringstream lines(f.out);
  std::string word;
  while (lines >> word) {
    if (word != "tone") continue;
    Tone t{};
    lines >> t.on_frame >> t.off_frame >> t.hz >> t.on_ns >> t.off_ns;
    r.tones.push_back(t);
  }
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  r.samples.resize(bytes.size() / 2);
  std::memcpy(r.samples.data(), bytes.data(), r.samples.size() * 2);
  if (!r.tones.empty()) {
    const double buffer = SdlSpeaker::buffer_frames;
    const double buffers = std::round((static_cast<double>(extent(r.samples).first) - r.tones[0].on_frame) / buffer);
    r.lead = buffer * std::max(buffers, 0.0);
  }
  return r;
}

double pit_pitch(int f) { return 1193180.0 / static_cast<double>(1193180 / f); }

struct Worst {
  double late_us = 0, length_error_samples = 0;
};

// One tone against the file and against the tick arithmetic; returns its errors.
Worst check_tone(const Rendered& r, const Tone& t, int f, int duration) {
  SCOPED_TRACE(testing::Message() << f << " Hz at frame " << t.on_frame);
  Worst w;
  // Placed exactly where the host's clock put it: no frames lost or gained.
  EXPECT_NEAR(t.off_frame - t.on_frame, static_cast<double>(t.off_ns - t.on_ns) * rate / 1e9, 1e-3);
  EXPECT_NEAR(pitch(r.samples, r.lead + t.on_frame + 2, r.lead + t.off_frame - 2, rate), pit_pitch(f), 0.05);
  // Never before the boundary the tick arithmetic names. (How late on an idle machine
  // is printed below and measured by bench/tone-bench.py.)
  const std::int64_t end = tick_boundary_ns(tick_index(t.on_ns) + duration + 1);
  EXPECT_GE(t.off_ns, end);
  w.late_us = static_cast<double>(t.off_ns - end) / 1e3;
  w.length_error_samples = std::abs((t.off_frame - t.on_frame) - static_cast<double>(end - t.on_ns) * rate / 1e9);
  return w;
}

TEST(SdlSpeaker, TickToneHasItsPitchAndEndsNoSoonerThanItsBoundary) {
  const Rendered r = render("tone");
  ASSERT_EQ(r.tones.size(), 1u);
  const Tone& t = r.tones[0];
  const Worst w = check_tone(r, t, 420, 0);
  // About a tick at least, since it started just after a boundary.
  const double tick_samples = 65536.0 / 1193180 * rate;
  EXPECT_GT(t.off_frame - t.on_frame, 0.9 * tick_samples);
  // Silence on both sides, switched at the logged frames; a quarter of full scale.
  const auto [first, last] = extent(r.samples);
  EXPECT_NEAR(static_cast<double>(first), r.lead + t.on_frame, 1.0);
  EXPECT_NEAR(static_cast<double>(last), r.lead + t.off_frame, 1.0);
  int peak = 0;
  for (const std::int16_t v : r.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
  EXPECT_NEAR(peak, 8192, 2);
  std::printf("tick tone: %.1f samples, ends %.0f us after its boundary, length off by %.1f samples\n",
              t.off_frame - t.on_frame, w.late_us, w.length_error_samples);
}

TEST(SdlSpeaker, ChimeSweepPlaysThirtyFourTonesOfTwoTicksEach) {
  const Rendered r = render("sweep");
  std::vector<int> freqs;
  for (int f = 180; f <= 310; f += 10) freqs.push_back(f);
  for (int f = 320; f >= 130; f -= 10) freqs.push_back(f);
  ASSERT_EQ(r.tones.size(), freqs.size());
  Worst worst;
  for (std::size_t i = 0; i < freqs.size(); ++i) {
    const Worst w = check_tone(r, r.tones[i], freqs[i], 1);
    worst.late_us = std::max(worst.late_us, w.late_us);
    worst.length_error_samples = std::max(worst.length_error_samples, w.length_error_samples);
    // One after the other, in the order asked for.
    if (i > 0) {
      EXPECT_GE(r.tones[i].on_frame, r.tones[i - 1].off_frame);
    }
  }
  // 68 ticks from the boundary before the first tone to the end of the last: it ends
  // at boundary 68 at the soonest.
  const double two_ticks = 2 * 65536.0 / 1193180 * rate;
  const double total = r.tones.back().off_frame - r.tones.front().on_frame;
  const std::int64_t start = tick_index(r.tones.front().on_ns);
  EXPECT_GE(tick_index(r.tones.back().off_ns), start + 68);
  const auto [first, last] = extent(r.samples);
  EXPECT_NEAR(static_cast<double>(first), r.lead + r.tones.front().on_frame, 1.0);
  EXPECT_NEAR(static_cast<double>(last), r.lead + r.tones.back().off_frame, 1.0);
  std::printf("sweep: %.1f samples for 68 ticks (%.1f ideal); worst end %.0f us after its boundary, "
              "worst length error %.1f samples\n",
              total, 34 * two_ticks, worst.late_us, worst.length_error_samples);
}

// A change of pitch goes on from the point the wave has reached: no half wave of the
// sweep is cut short or drawn out beyond those of the two pitches around it. Only a
// switch on soon after a switch off is a change of pitch: where the program woke so
// late that the wave went quiet between two tones, the half waves there are left out.
TEST(SdlSpeaker, ChimeSweepKeepsThePhaseFromToneToTone) {
  const Rendered r = render("sweep");
  ASSERT_EQ(r.tones.size(), 34u);
  double shortest = rate, longest = 0;
  for (const Tone& t : r.tones) {
    shortest = std::min(shortest, rate / (2 * t.hz));
    longest = std::max(longest, rate / (2 * t.hz));
  }
  const auto from = static_cast<std::size_t>(r.lead + r.tones.front().on_frame + 2);
  const auto to = static_cast<std::size_t>(r.lead + r.tones.back().off_frame - 2);
  ASSERT_LT(to, r.samples.size());
  // The stretches around a quiet moment between two tones.
  std::vector<std::pair<double, double>> quiet;
  for (std::size_t i = 1; i < r.tones.size(); ++i) {
    if (r.tones[i].on_ns - r.tones[i - 1].off_ns < ToneStream::change_within_ns) continue;
    quiet.emplace_back(r.lead + r.tones[i - 1].off_frame - 2 * longest, r.lead + r.tones[i].on_frame + 2 * longest);
  }
  if (!quiet.empty()) std::printf("%zu of 33 changes of pitch came too late to be one\n", quiet.size());
  const auto near_quiet = [&](std::size_t a, std::size_t b) {
    return std::any_of(quiet.begin(), quiet.end(), [&](const auto& q) {
      return static_cast<double>(b) > q.first && static_cast<double>(a) < q.second;
    });
  };
  // Lengths of the runs of one sign, whole ones only.
  std::size_t runs = 0;
  int cut = 0, drawn_out = 0;
  std::size_t run_start = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    if ((r.samples[i] >= 0) != (r.samples[i - 1] >= 0)) {
      if (run_start != 0 && !near_quiet(run_start, i)) {
        const auto n = static_cast<double>(i - run_start);
        ++runs;
        cut += n < shortest - 2 ? 1 : 0;
        drawn_out += n > longest + 2 ? 1 : 0;
      }
      run_start = i;
    }
  }
  ASSERT_GT(runs, 400u);
  EXPECT_EQ(cut, 0) << "half waves cut short at a change of pitch";
  EXPECT_EQ(drawn_out, 0) << "half waves drawn out at a change of pitch";
}

}  // namespace
}  // namespace hv::test
