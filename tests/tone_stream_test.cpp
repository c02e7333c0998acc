// The placement of the speaker's switches in an audio stream, against a model of a
// device in virtual time: a fill is asked for a fixed time before its frames sound
// (the device's buffer), sometimes late; a fill later than its frames were due
// leaves the device silent until it comes, and everything after sounds that much later.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/speaker_session.hpp"
#include "host/tone_stream.hpp"
#include "machine/ticks.hpp"
#include "sim_fixture.hpp"
#include "wave.hpp"

namespace hv::test {
namespace {

constexpr double rate = 48000;
constexpr int frames = 240;                      // per fill
constexpr std::int64_t latency = 35'000'000;     // the stream's
constexpr std::int64_t buffered = 30'000'000;    // how long before its frames sound a fill is asked for
constexpr std::int64_t opened_at = 1'000'000'000;

struct Switch {
  std::int64_t ns;
  double hz;  // 0 for off
};

struct Played {
  std::vector<ToneRecord> tones;
  int underruns = 0;
  // When each tone's first and last frame sounded on the device.
  std::vector<std::pair<double, double>> sounded;
  std::vector<std::int16_t> samples;  // from frame 0
};

// Plays the switches through a device whose first fill is asked for at fill_0, the
// k-th fill late(k) ns after its time.
Played play(const std::vector<Switch>& switches, std::int64_t fill_0, const std::function<std::int64_t(int)>& late) {
  ToneStream stream(rate, 8192, latency);
  stream.start(opened_at, rate);
  Played p;
  // From each frame on, how much later than planned it sounds.
  std::vector<std::pair<double, double>> gaps{{0, 0}};
  const auto sounds_at = [&](double frame) {
    double gap = 0;
    for (const auto& [from, g] : gaps) {
      if (frame >= from) gap = g;
    }
    return static_cast<double>(fill_0) + frame * 1e9 / rate + gap;
  };
  std::vector<std::int16_t> out(frames);
  std::size_t next = 0;
  std::int64_t last_at = fill_0;
  const std::int64_t until = switches.back().ns + 200'000'000;
  for (int k = 0;; ++k) {
    const double first = static_cast<double>(k) * frames;
    const double due = sounds_at(first);
    // The first fills, and those after a stall, come at once to fill the device's buffer.
    const auto at = std::max(last_at, static_cast<std::int64_t>(due - buffered) + late(k));
    last_at = at;
    if (at > until) break;
    if (static_cast<double>(at) > due) gaps.emplace_back(first, gaps.back().second + static_cast<double>(at) - due);
    for (; next < switches.size() && switches[next].ns <= at; ++next) {
      if (switches[next].hz > 0) {
        stream.on(switches[next].ns, switches[next].hz);
      } else {
        stream.off(switches[next].ns);
      }
    }
    stream.render(out.data(), frames, at, [&](const ToneRecord& t) {
      if (t.end_ns < 0) {
        p.tones.push_back(t);
      } else {
        p.tones.back() = t;
      }
    });
    p.samples.insert(p.samples.end(), out.begin(), out.end());
  }
  p.underruns = stream.underruns();
  for (const ToneRecord& t : p.tones) p.sounded.emplace_back(sounds_at(t.on_frame), sounds_at(t.off_frame));
  return p;
}

// Ticks with silence between them, a run of tones back to back (a change of pitch
// each), and a tick after it. The first is asked for as the device starts opening.
std::vector<Switch> program() {
  std::vector<Switch> s;
  std::int64_t t = opened_at + 123'457;
  for (int i = 0; i < 3; ++i, t += 300'111'111) {
    s.push_back({t, 420});
    s.push_back({t + 54'925'493, 0});
  }
  for (int i = 0; i < 6; ++i, t += 109'850'987) {
    if (i > 0) s.push_back({t, 0});
    s.push_back({t + (i > 0 ? 10'000 : 0), 180.0 + 10 * i});
  }
  s.push_back({t, 0});
  t += 400'000'000;
  s.push_back({t, 420});
  s.push_back({t + 54'925'493, 0});
  return s;
}

// Each tone sounds the latency after it was asked for, to the sample, however late
// the fills come within the device's buffer, the first one too.
TEST(ToneStream, EverySwitchSoundsTheLatencyAfterItWasAskedFor) {
  struct Case {
    const char* name;
    std::int64_t open_ns;  // from the first request to the first fill
    std::function<std::int64_t(int)> late;
  };
  const Case cases[] = {
      {"on time, the device open at once", 0, [](int) { return 0; }},
      {"the device opened 30 ms after the first tone", 30'000'000, [](int) { return 0; }},
      {"every third fill 29 ms late", 12'000'000, [](int k) { return k % 3 == 0 ? 29'000'000 : 0; }},
      {"fills late by up to 25 ms at random", 5'000'000, [](int k) { return (k * 7919 % 101) * 250'000; }},
  };
  const std::vector<Switch> switches = program();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Played p = play(switches, opened_at + c.open_ns, c.late);
    EXPECT_EQ(p.underruns, 0);
    ASSERT_EQ(p.tones.size(), 10u);
    for (std::size_t i = 0; i < p.tones.size(); ++i) {
      SCOPED_TRACE(i);
      const ToneRecord& t = p.tones[i];
      const double asked_on = static_cast<double>(t.start_ns), asked_off = static_cast<double>(t.end_ns);
      EXPECT_NEAR(p.sounded[i].first - asked_on, static_cast<double>(latency), 1e-3 * 1e9 / rate);
      EXPECT_NEAR(p.sounded[i].second - asked_off, static_cast<double>(latency), 1e-3 * 1e9 / rate);
    }
  }
}

// A fill later than the whole buffer leaves the device silent for a while: counted,
// and taken back in the next silence, so that the tones after it sound the latency
// after they were asked for again; the tones back to back keep their lengths.
TEST(ToneStream, AnUnderrunIsCountedAndTakenBackInTheNextSilence) {
  struct Case {
    const char* name;
    std::int64_t stalled_at;  // when the fill that comes 12 ms too late was due
  };
  const Case cases[] = {
      {"between two ticks", opened_at + 450'000'000},
      {"inside the run of tones", opened_at + 1'100'000'000},
  };
  const std::vector<Switch> switches = program();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int stalled = static_cast<int>(static_cast<double>(c.stalled_at - opened_at) * rate / 1e9 / frames);
    const Played p = play(switches, opened_at, [&](int k) { return k == stalled ? buffered + 12'000'000 : 0; });
    EXPECT_EQ(p.underruns, 1);
    ASSERT_EQ(p.tones.size(), 10u);
    for (std::size_t i = 0; i < p.tones.size(); ++i) {
      SCOPED_TRACE(i);
      const ToneRecord& t = p.tones[i];
      // Its length in the stream as asked for, wherever it landed.
      EXPECT_NEAR(t.off_frame - t.on_frame, static_cast<double>(t.end_ns - t.start_ns) * rate / 1e9, 1e-3);
      const bool before = t.start_ns < c.stalled_at - latency;
      const bool after_next_silence = t.start_ns > c.stalled_at && (i == 2 || i == 9);
      if (before || after_next_silence) {
        EXPECT_NEAR(p.sounded[i].first - static_cast<double>(t.start_ns), static_cast<double>(latency), 1e-3 * 1e9 / rate);
      }
    }
  }
}

// The device's first fill decides: within the latency after the first request, every
// switch keeps its place; later, what was asked for meanwhile has gone by unheard and
// the stream starts again at that fill, with the tone that is on.
TEST(SpeakerSession, ADeviceThatOpensLateStartsAgainWithTheToneThatIsOn) {
  struct Case {
    const char* name;
    std::int64_t first_fill;  // after the tone was asked for
    std::int64_t tone_off;    // likewise
    std::vector<ToneRecord> heard;
  };
  constexpr std::int64_t ms = 1'000'000;
  const auto at = [](std::int64_t ns) { return static_cast<double>(ns) * rate / 1e9; };
  const Case cases[] = {
      {"opened within the latency", 30 * ms, 55 * ms,
       {{opened_at, opened_at + 55 * ms, 420, at(5 * ms), at(60 * ms), 0}}},
      {"opened later, the tone still on", 60 * ms, 100 * ms,
       {{opened_at + 60 * ms, opened_at + 100 * ms, 420, at(latency), at(latency + 40 * ms), 0}}},
      {"opened later, the tone over", 60 * ms, 55 * ms, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpeakerSession session(rate, 8192, latency);
    session.begin(opened_at, rate);
    session.on(opened_at, 420);
    bool off = false;
    std::vector<ToneRecord> heard;
    std::vector<std::int16_t> out(frames);
    for (int k = 0; k < 40; ++k) {
      const std::int64_t fill = opened_at + c.first_fill + k * 5 * ms;
      if (!off && fill >= opened_at + c.tone_off) {
        session.off(opened_at + c.tone_off);
        off = true;
      }
      if (k == 0) session.start_again_if_late(fill);
      session.render(out.data(), frames, fill, [&](const ToneRecord& t) {
        if (t.end_ns < 0) {
          heard.push_back(t);
        } else {
          heard.back() = t;
        }
      });
    }
    ASSERT_EQ(heard.size(), c.heard.size());
    for (std::size_t i = 0; i < heard.size(); ++i) {
      EXPECT_EQ(heard[i].start_ns, c.heard[i].start_ns);
      EXPECT_EQ(heard[i].end_ns, c.heard[i].end_ns);
      EXPECT_NEAR(heard[i].on_frame, c.heard[i].on_frame, 1e-6);
      EXPECT_NEAR(heard[i].off_frame, c.heard[i].off_frame, 1e-6);
    }
  }
}

// A silent device stays open for the host's tail after the last tone, so that a tone
// soon after finds it open, and closes then only once all has played out; a tone
// within the tail keeps it open for a new tail after that one.
TEST(SpeakerSession, ClosesATailAfterTheLastToneOncePlayedOut) {
  struct Case {
    const char* name;
    std::int64_t tail;
  };
  constexpr std::int64_t ms = 1'000'000;
  const Case cases[] = {{"a device's tail", SpeakerSession::close_after_ns}, {"a shorter tail", 150 * ms}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpeakerSession session(rate, 8192, latency, c.tail);
    session.begin(opened_at, rate);
    std::vector<std::int16_t> out(frames);
    std::int64_t filled = opened_at;
    // The device asks for its frames as they come due: 5 ms of them every 5 ms.
    const auto play_until = [&](std::int64_t t) {
      for (; filled <= t; filled += 5 * ms) session.render(out.data(), frames, filled, [](const ToneRecord&) {});
    };
    const std::int64_t off = opened_at + 55 * ms;
    session.on(opened_at, 420);
    play_until(off);
    session.off(off);
    play_until(off + c.tail / 2);
    EXPECT_FALSE(session.due_to_close(off + c.tail / 2));
    // Another tone within the tail: the tail starts again at its end.
    const std::int64_t off2 = off + c.tail / 2 + 55 * ms;
    session.on(off + c.tail / 2, 420);
    play_until(off2);
    session.off(off2);
    play_until(off2 + c.tail - ms);
    EXPECT_FALSE(session.due_to_close(off2 + c.tail - ms));
    play_until(off2 + c.tail);
    EXPECT_TRUE(session.due_to_close(off2 + c.tail));
  }
}

// A tone every second against a device that may or may not be had, in virtual time:
// the host's side of the retry rule. A tone with no device open tries to open one
// when the session allows; the try's answer comes `takes` later, and a device that
// opened stays open until it is lost.
struct Tries {
  std::vector<int> at;  // seconds
  std::vector<std::string> said;
};

Tries tones_for(int seconds, const std::function<bool(int)>& device_at, int takes, int lost_at, std::int64_t retry) {
  constexpr std::int64_t s = 1'000'000'000;
  SpeakerSession session(rate, 8192, latency);
  if (retry > 0) session.set_retry_after(retry);
  Tries tries;
  bool open = false;
  int trying = -1;  // when the try still waiting for its answer began
  const auto answer = [&](int now) {
    if (trying < 0 || now < trying + takes) return;
    if (device_at(trying)) {
      open = true;
      if (session.found_device()) tries.said.emplace_back("back");
    } else if (session.no_device((trying + takes) * s)) {
      tries.said.emplace_back("none");
    }
    trying = -1;
  };
  for (int t = 0; t <= seconds; ++t) {
    if (open && t >= lost_at) {
      open = false;
      session.end();
    }
    answer(t);
    if (!open && trying < 0 && session.may_try(t * s)) {
      tries.at.push_back(t);
      session.begin(t * s, rate);
      trying = t;
    }
    answer(t);
  }
  return tries;
}

// Without a device the tones try again at most once a minute, counted from the
// failed try's answer, and say once that there is no sound, and once that it is back.
TEST(SpeakerSession, WithoutADeviceAToneTriesAgainAMinuteLater) {
  struct Case {
    const char* name;
    std::function<bool(int)> device_at;
    int takes = 0, lost_at = 1 << 30;
    std::int64_t retry = 0;  // the session's own unless set
    Tries want;
  };
  const auto never = [](int) { return false; };
  const Case cases[] = {
      {"never a device", never, 0, 1 << 30, 0, {{0, 60, 120, 180}, {"none"}}},
      {"a device at once", [](int) { return true; }, 0, 1 << 30, 0, {{0}, {}}},
      {"a device from 90 s on", [](int t) { return t >= 90; }, 0, 1 << 30, 0, {{0, 60, 120}, {"none", "back"}}},
      {"each failure answered 5 s after its try", never, 5, 1 << 30, 0, {{0, 65, 130, 195}, {"none"}}},
      {"back, then lost again", [](int t) { return t >= 90 && t < 150; }, 0, 150, 0,
       {{0, 60, 120, 150}, {"none", "back", "none"}}},
      {"a shorter wait for a test", never, 0, 1 << 30, 2'000'000'000, {{0, 2, 4, 6, 8}, {"none"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Tries got = tones_for(c.retry > 0 ? 8 : 200, c.device_at, c.takes, c.lost_at, c.retry);
    EXPECT_EQ(got.at, c.want.at);
    EXPECT_EQ(got.said, c.want.said);
  }
}

// Half waves cut short or drawn out beyond the pitches of the tones in [from, to).
std::pair<int, int> broken_half_waves(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to,
                                      double shortest, double longest) {
  int cut = 0, drawn_out = 0;
  std::size_t run_start = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    if ((s[i] >= 0) == (s[i - 1] >= 0)) continue;
    if (run_start != 0) {
      const auto n = static_cast<double>(i - run_start);
      cut += n < shortest - 2 ? 1 : 0;
      drawn_out += n > longest + 2 ? 1 : 0;
    }
    run_start = i;
  }
  return {cut, drawn_out};
}

// The program's tones, from its tick arithmetic on the simulated clock to their
// frames in the stream, in virtual time: each ends at the frame of the boundary it
// waited for and sounds the latency after it, at the timer's pitch, with silence
// around; tones back to back keep the wave's phase. (On a real device the program
// wakes late on a loaded machine, and only the frames it logged can be judged.)
class ProgramTones : public SimTest {};

TEST_F(ProgramTones, EachEndsInTheStreamAtTheFrameOfItsTickBoundary) {
  struct Case {
    const char* name;
    std::vector<int> freqs;
    int duration;
  };
  std::vector<int> sweep;
  for (int f = 180; f <= 310; f += 10) sweep.push_back(f);
  for (int f = 320; f >= 130; f -= 10) sweep.push_back(f);
  const Case cases[] = {{"a tick tone", {420}, 0}, {"the chime's sweep", sweep, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    new_host();
    attach_host(host);
    // Just after a boundary, a second after the stream started.
    constexpr std::int64_t first_tick = 20;
    host.set_now(tick_boundary_ns(first_tick) + 123'457);
    for (const int f : c.freqs) sound(static_cast<std::int16_t>(f), static_cast<std::int16_t>(c.duration));
    std::vector<Switch> switches;
    for (const ToneRecord& t : host.tones()) {
      switches.push_back({t.start_ns, t.hz});
      switches.push_back({t.end_ns, 0});
    }
    const Played p = play(switches, opened_at, [](int) { return 0; });
    ASSERT_EQ(p.tones.size(), c.freqs.size());
    const double frame_0 = p.tones[0].on_frame - static_cast<double>(p.tones[0].start_ns - tick_boundary_ns(first_tick)) * rate / 1e9;
    double shortest = rate, longest = 0;
    for (std::size_t i = 0; i < p.tones.size(); ++i) {
      SCOPED_TRACE(c.freqs[i]);
      const ToneRecord& t = p.tones[i];
      const std::int64_t boundary = tick_boundary_ns(first_tick + static_cast<std::int64_t>(i + 1) * (c.duration + 1));
      EXPECT_EQ(t.end_ns, boundary);
      EXPECT_NEAR(t.off_frame, frame_0 + static_cast<double>(boundary - tick_boundary_ns(first_tick)) * rate / 1e9, 1e-3);
      EXPECT_NEAR(p.sounded[i].second, static_cast<double>(boundary + latency), 1e-3 * 1e9 / rate);
      // Back to back: each begins where the one before ended.
      if (i > 0) {
        EXPECT_NEAR(t.on_frame, p.tones[i - 1].off_frame, 1e-3);
      }
      const double pit = static_cast<double>(pit_hz) / static_cast<double>(pit_hz / c.freqs[i]);
      EXPECT_NEAR(pitch(p.samples, t.on_frame + 2, t.off_frame - 2, rate), pit, 0.05);
      shortest = std::min(shortest, rate / (2 * pit));
      longest = std::max(longest, rate / (2 * pit));
    }
    const auto on = static_cast<std::size_t>(p.tones.front().on_frame);
    const auto off = static_cast<std::size_t>(std::ceil(p.tones.back().off_frame));
    ASSERT_LT(off + 2, p.samples.size());
    EXPECT_TRUE(std::all_of(p.samples.begin(), p.samples.begin() + static_cast<long>(on), [](std::int16_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(p.samples.begin() + static_cast<long>(off) + 2, p.samples.end(), [](std::int16_t v) { return v == 0; }));
    const auto [cut, drawn_out] = broken_half_waves(p.samples, on + 2, off - 2, shortest, longest);
    EXPECT_EQ(cut, 0) << "half waves cut short at a change of pitch";
    EXPECT_EQ(drawn_out, 0) << "half waves drawn out at a change of pitch";
  }
}

}  // namespace
}  // namespace hv::test
