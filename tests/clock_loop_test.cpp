#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "clock/clock_loop.hpp"
#include "clock/settings.hpp"
#include "machine/tick_clock.hpp"
#include "sim_fixture.hpp"

namespace hv::test {
namespace {

using PixelSet = std::set<std::pair<int, int>>;

Settings wanted_options;
int clock_starts = 0;

void start_clock() {
  ++clock_starts;
  settings = wanted_options;
  run_clock();
}

int resets = 0;

void reset_everything() {
  ++resets;
  settings = Settings{};
  reset_clock_values();
}

class ClockTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    wanted_options = Settings{};
    clock_starts = 0;
    resets = 0;
  }
  void start_at(const LocalTime& t) { new_host(t); }

  // Runs the clock from virtual second 0 until `until`.
  void run_until(double until) {
    host.end_at(SimHost::ns(until));
    try {
      run_program(host, Program{start_clock, reset_everything});
    } catch (const SimEnd&) {
    }
  }

  // A copy of the screen at a virtual instant of the coming run.
  const Framebuffer& shot_at(double t) {
    shots_.emplace_back();
    Framebuffer* target = &shots_.back();
    host.action_at(SimHost::ns(t), [target] { *target = machine().fb; });
    return *target;
  }

  // Calls `sample` at every tick (half a tick after each boundary) up to `until`.
  void every_tick(double until, std::function<void()> sample) {
    for (std::int64_t k = 0; tick_boundary_ns(k) < SimHost::ns(until); ++k) {
      host.action_at(tick_boundary_ns(k) + 27'000'000, sample);
    }
  }

  // The pixels a drawing colours on an empty 640 x 480 screen. Call before a run.
  PixelSet pixels_of(const std::function<void()>& draw) {
    SimHost scratch;
    attach_host(scratch);
    set_screen_mode(18);
    fore_colour = 15;
    draw();
    PixelSet s = coloured(machine().fb, 15);
    attach_host(host);
    return s;
  }
  static PixelSet coloured(const Framebuffer& fb, std::uint8_t colour) {
    PixelSet s;
    for (int y = 0; y < fb.height(); ++y)
      for (int x = 0; x < fb.width(); ++x)
        if (fb.at(x, y) == colour) s.insert({x, y});
    return s;
  }
  PixelSet hand(int r_from, int r_to, int a1, int a2) {
    return pixels_of([=] {
      for (int r = r_from; r <= r_to; ++r)
        draw_arc(300, 239, static_cast<std::int16_t>(r), static_cast<std::int16_t>(a1), static_cast<std::int16_t>(a2));
    });
  }
  PixelSet marker(int a) {
    return pixels_of([=] {
      for (const int r : {197, 198, 199, 200, 201, 202, 203})
        draw_arc(300, 239, static_cast<std::int16_t>(r), static_cast<std::int16_t>(a), static_cast<std::int16_t>(a + 2));
    });
  }
  static bool all_in(const Framebuffer& fb, const PixelSet& s, std::uint8_t colour) {
    for (const auto& [x, y] : s)
      if (fb.at(x, y) != colour) return false;
    return true;
  }

  std::deque<Framebuffer> shots_;
};

TEST_F(ClockTest, MarkerCoversTwoDegreesBackFromTheSecond) {
  struct Case {
    int second;
    int covers_from;
  };
  for (const Case c : {Case{0, 90}, Case{15, 0}, Case{59, 96}, Case{30, -90}}) {
    start_at(LocalTime{2000, 1, 1, 12, 10, c.second, 0});
    const PixelSet want = marker(c.covers_from);
    const Framebuffer& during = shot_at(0.5);
    run_until(0.6);
    EXPECT_EQ(coloured(during, 4), want) << "second " << c.second;
  }
}

TEST_F(ClockTest, MarkerNicksTheRimSeventyThreeTimesInAMinute) {
  const PixelSet rim = pixels_of([] {
    for (const int r : {199, 200, 201}) draw_circle(300, 239, static_cast<std::int16_t>(r));
  });
  ASSERT_EQ(rim.size(), 3350u);
  start_at(LocalTime{2000, 1, 1, 12, 10, 0, 0});
  std::set<int> seconds_shown;
  every_tick(125, [&] { seconds_shown.insert(static_cast<int>(sec)); });
  const Framebuffer& after = shot_at(125);
  run_until(125.1);
  ASSERT_EQ(seconds_shown.size(), 60u);
  // The marker of the last second is still shown; its dark arcs are what taking it
  // away leaves in the rim.
  const int shown_from = static_cast<int>(sec_angle);
  const PixelSet dark_arcs = pixels_of([=] {
    for (const int r : {197, 198, 202, 203}) {
      draw_arc(300, 239, static_cast<std::int16_t>(r), static_cast<std::int16_t>(shown_from), static_cast<std::int16_t>(shown_from - 2));
    }
  });
  int black = 0, grey = 0;
  for (const auto& [x, y] : rim) {
    const std::uint8_t c = after.at(x, y);
    if (c == 0 || (c == 4 && dark_arcs.count({x, y}) != 0)) ++black;
    else if (c == 8 || c == 4) ++grey;
  }
  EXPECT_EQ(black, 73);
  EXPECT_EQ(black + grey, 3350);
}

TEST_F(ClockTest, MinuteHandAtFortyFiveMinutes) {
  start_at(LocalTime{2000, 1, 1, 6, 45, 30, 0});
  const PixelSet minute_hand = hand(1, 165, 180, 181);
  const Framebuffer& s = shot_at(0.5);
  run_until(0.6);
  EXPECT_EQ(minute_angle, -180);
  EXPECT_TRUE(all_in(s, minute_hand, 7));
}

// No hour hand stands at 3 o'clock before the first one is drawn: the minute hand
// there keeps its inner part.
TEST_F(ClockTest, StartedAtQuarterPastTheMinuteHandIsWhole) {
  start_at(LocalTime{2000, 1, 1, 9, 15, 30, 0});
  const PixelSet outer = hand(131, 165, 0, 1);
  PixelSet inner = hand(1, 130, 0, 1);
  const PixelSet hour_hand = hand(1, 130, -190, -186);
  for (const auto& p : hour_hand) inner.erase(p);
  for (const auto& p : outer) inner.erase(p);
  const Framebuffer& s = shot_at(0.5);
  run_until(0.6);
  EXPECT_EQ(hour_angle, -188);  // 90 - 277.5, halves to even
  EXPECT_TRUE(all_in(s, outer, 7));
  EXPECT_GT(inner.size(), 120u);
  EXPECT_TRUE(all_in(s, inner, 7));
}

TEST_F(ClockTest, HourHandAngles) {
  struct Case {
    int hour, minute;
    double angle;
  };
  for (const Case c : {Case{12, 0, -270}, Case{0, 0, 90}, Case{11, 59, -270}, Case{23, 59, -630}}) {
    start_at(LocalTime{2000, 1, 1, c.hour, c.minute, 30, 0});
    const PixelSet hour_hand = hand(1, 130, 88, 92);
    EXPECT_EQ(hand(1, 130, static_cast<int>(c.angle) - 2, static_cast<int>(c.angle) + 2), hour_hand);
    const Framebuffer& s = shot_at(0.5);
    run_until(0.6);
    EXPECT_EQ(hour_angle, c.angle) << c.hour << ":" << c.minute;
    EXPECT_EQ(first_pass, 2);
    EXPECT_TRUE(all_in(s, hour_hand, 7)) << c.hour << ":" << c.minute;
  }
}

struct Pass {
  std::int64_t tick;
  int second;
};

// Ordinary passes (the minute unchanged) take 19 ticks, 20 with the tick tone.
TEST_F(ClockTest, PassesTakeNineteenTicksAndTwentyWithTheTick) {
  for (const double tick_on : {0.0, 1.0}) {
    start_at(LocalTime{2000, 1, 1, 12, 10, 0, 0});
    wanted_options.tick_on = tick_on;
    std::vector<Pass> passes;
    double last_sec = -1;
    every_tick(50, [&] {
      if (sec != last_sec) passes.push_back({tick_index(host.now()), static_cast<int>(sec)});
      last_sec = sec;
    });
    run_until(50);
    ASSERT_GT(passes.size(), 40u);
    for (std::size_t i = 1; i + 1 < passes.size(); ++i) {
      const bool ticked = tick_on == 1 && passes[i].second % 15 == 14;
      EXPECT_EQ(passes[i + 1].tick - passes[i].tick, ticked ? 20 : 19) << "second " << passes[i].second;
    }
    for (const ToneRecord& t : host.tones()) {
      EXPECT_DOUBLE_EQ(t.hz, 1193180.0 / 2840);
      EXPECT_LT(t.end_ns - t.start_ns, tick_boundary_ns(1));
      // The tone belongs to the pass that began last before it.
      const auto pass = std::find_if(passes.rbegin(), passes.rend(),
                                     [&](const Pass& p) { return tick_boundary_ns(p.tick) <= t.start_ns; });
      ASSERT_NE(pass, passes.rend());
      EXPECT_EQ(pass->second % 15, 14);
    }
    EXPECT_EQ(host.tones().empty(), tick_on != 1);
  }
}

// The tick comes once in every quarter minute: at the first pass that reads second
// 14, 29, 44 or 59 or, when a slow pass skipped it, a later second of the same
// quarter. The clock's first pass ticks only on one of those seconds.
TEST_F(ClockTest, OneTickInEveryQuarterMinute) {
  struct Case {
    int start_second;
    int first_tick_second;  // read by the pass that ticks first
  };
  for (const Case c : {Case{0, 14}, Case{14, 14}, Case{15, 29}, Case{20, 29}, Case{59, 59}}) {
    start_at(LocalTime{2000, 1, 1, 12, 10, c.start_second, 0});
    wanted_options.tick_on = 1;
    std::vector<Pass> passes;
    every_tick(600, [&] {
      if (passes.empty() || passes.back().second != static_cast<int>(sec) || ticks_now() - passes.back().tick > 21)
        passes.push_back({ticks_now(), static_cast<int>(sec)});
    });
    run_until(600);
    // The run's seconds, counted on from the start; a pass reads the time where it begins.
    std::vector<int> read(passes.size()), ticked;
    std::transform(passes.begin(), passes.end(), read.begin(), [&](const Pass& p) {
      return c.start_second + static_cast<int>(tick_boundary_ns(p.tick) / 1'000'000'000);
    });
    for (const ToneRecord& t : host.tones()) {
      const auto pass = std::find_if(passes.rbegin(), passes.rend(),
                                     [&](const Pass& p) { return tick_boundary_ns(p.tick) <= t.start_ns; });
      ASSERT_NE(pass, passes.rend());
      ticked.push_back(read[static_cast<std::size_t>(passes.rend() - pass - 1)]);
    }
    ASSERT_GE(ticked.size(), 38u) << c.start_second;
    EXPECT_EQ(ticked[0], c.first_tick_second) << c.start_second;
    bool skipped = false;
    for (std::size_t i = 0; i < ticked.size(); ++i) {
      // From the quarter's tick second on, and before the next quarter's.
      const int due = c.first_tick_second + 15 * static_cast<int>(i);
      EXPECT_GE(ticked[i], due) << c.start_second << " tick " << i;
      EXPECT_LT(ticked[i], due + 15) << c.start_second << " tick " << i;
      skipped = skipped || ticked[i] != due;
      // No earlier pass of the quarter read a second at or past its tick second.
      for (const int r : read)
        if (r >= due && r < ticked[i]) ADD_FAILURE() << c.start_second << ": no tick at " << r;
    }
    EXPECT_TRUE(skipped) << c.start_second;  // the case that matters happened
  }
}

// Set back, the clock ticks only where it reads a tick second; set on, the first
// pass after a tick second it passed over ticks for it.
TEST_F(ClockTest, TickAfterTheClockIsSet) {
  struct Case {
    const char* what;
    int start_second;
    std::int64_t jump;               // at 1.5 s, in the pause of the second pass
    std::vector<int> ticked_seconds;  // read by the passes that tick, in the first 10 s
  };
  for (const Case& c : {Case{"ten seconds back", 20, -10, {14}}, Case{"ten seconds on", 10, 10, {22}},
                        Case{"a day back, ten seconds on", 20, -86400 + 10, {}},
                        Case{"a day on, ten seconds back", 20, 86400 - 10, {12, 14}},
                        Case{"a minute back", 20, -60, {}}, Case{"a minute on", 10, 60, {12, 14}}}) {
    start_at(LocalTime{2000, 1, 2, 10, 20, c.start_second, 0});
    wanted_options.tick_on = 1;
    host.clock_jump_at(SimHost::ns(1.5), c.jump);
    std::vector<int> ticked;
    std::size_t tones = 0;
    every_tick(10, [&] {
      if (host.tones().size() > tones) ticked.push_back(static_cast<int>(sec));
      tones = host.tones().size();
    });
    run_until(10);
    EXPECT_EQ(ticked, c.ticked_seconds) << c.what;
  }
}

// Around a jump of the wall clock, at many moments of a quarter minute: a second that
// has ticked never ticks again (the pass after a minute's change reads it once more),
// no tick follows another within one pass (heard as one long tone), and the clock
// goes on ticking.
TEST_F(ClockTest, AJumpNeverTicksTwice) {
  struct Jump {
    LocalTime start;
    double first_at;  // the first jump's moment in the run, then every quarter second
    std::int64_t seconds;
  };
  const LocalTime ten_twenty{2000, 1, 2, 10, 19, 50, 0};
  for (const Jump& j : {Jump{ten_twenty, 10, 59}, Jump{ten_twenty, 10, -59}, Jump{ten_twenty, 10, 60},
                        Jump{ten_twenty, 10, -60}, Jump{ten_twenty, 10, 3600}, Jump{ten_twenty, 10, -3600},
                        Jump{ten_twenty, 10, 86400}, Jump{LocalTime{2000, 1, 2, 12, 59, 50, 0}, 10, -6}}) {
    for (int moment = 0; moment < 60; ++moment) {
      const double jump_at = j.first_at + 0.25 * moment;
      start_at(j.start);
      wanted_options.tick_on = 1;
      host.clock_jump_at(SimHost::ns(jump_at), j.seconds);
      struct Tick {
        std::int64_t timer_tick;
        double wall;
      };
      std::vector<Tick> ticks;
      std::size_t tones = 0;
      every_tick(jump_at + 25, [&] {
        if (host.tones().size() > tones) ticks.push_back({tick_index(host.tones().back().start_ns), seen_wall});
        tones = host.tones().size();
      });
      run_until(jump_at + 25);
      const std::string what = std::to_string(j.seconds) + " s at " + std::to_string(jump_at) + " s";
      std::set<double> walls;
      for (std::size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_TRUE(walls.insert(ticks[i].wall).second) << what << ": a second ticked twice";
        if (i > 0) {
          EXPECT_GE(ticks[i].timer_tick - ticks[i - 1].timer_tick, 19) << what << ": ticks back to back";
        }
      }
      ASSERT_FALSE(ticks.empty()) << what;
      EXPECT_GT(tick_boundary_ns(ticks.back().timer_tick), SimHost::ns(jump_at + 4)) << what << ": no tick after";
    }
  }
}

// An hour of the wall clock chimes once, also when the clock is set back into it; an
// hour later, as when summer time ends, the repeated hour chimes again.
TEST_F(ClockTest, ChimeOnceAnHourWhenTheClockIsSet) {
  struct Case {
    const char* what;
    int hour, minute, second;
    double jump_at;
    std::int64_t jump;
    double run_for;
    std::vector<int> chimed_minutes;  // of the monotonic run, at each sweep's start
  };
  for (const Case& c : {Case{"six seconds back after the hour", 12, 59, 50, 15, -6, 30, {0}},
                        Case{"ten minutes back after the hour", 12, 59, 50, 20, -600, 700, {0}},
                        Case{"a day and twenty seconds back", 12, 59, 50, 20, -86420, 40, {0, 0}},
                        Case{"summer time ends", 1, 59, 50, 3609.5, -3600, 7300, {0, 60, 120}},
                        Case{"an hour on during the chime", 11, 59, 50, 12, 3600, 30, {0, 0}},
                        Case{"an hour back during the chime", 11, 59, 50, 12, -3600, 3700, {0, 0, 60}}}) {
    start_at(LocalTime{2000, 1, 2, c.hour, c.minute, c.second, 0});
    wanted_options.chime_on = 1;
    host.clock_jump_at(SimHost::ns(c.jump_at), c.jump);
    run_until(c.run_for);
    std::vector<int> chimed;
    for (std::size_t i = 0; i < host.tones().size(); i += 34) {
      chimed.push_back(static_cast<int>(host.tones()[i].start_ns / 60'000'000'000));
    }
    EXPECT_EQ(host.tones().size() % 34, 0u) << c.what;
    EXPECT_EQ(chimed, c.chimed_minutes) << c.what;
  }
}

// Hands and chime follow the minute read, whichever second first shows it.
struct Sample {
  LocalTime local;
  double min, hour;
  double sec;
};

class ClockHoursTest : public ClockTest {
 protected:
  void run_hours(double hours) {
    start_at(LocalTime{2000, 1, 1, 12, 1, 0, 0});
    wanted_options.chime_on = 1;
    every_tick(hours * 3600, [this] { samples.push_back({host.local_time(), min, hour, sec}); });
    run_until(hours * 3600);
  }
  std::vector<Sample> samples;
};

TEST_F(ClockHoursTest, HandsFollowEveryNewMinuteEvenWhenSecondZeroIsSkipped) {
  run_hours(2);
  std::set<int> minutes_with_second_zero, minutes;
  for (const Sample& s : samples) {
    const int minute_of_day = s.local.hour * 60 + s.local.minute;
    minutes.insert(minute_of_day);
    if (s.sec == 0 && s.min == s.local.minute) minutes_with_second_zero.insert(minute_of_day);
    const double into_minute = s.local.second + static_cast<double>(s.local.nanos) / 1e9;
    if (into_minute >= 1.1) {
      ASSERT_EQ(s.min, s.local.minute) << s.local.hour << ":" << s.local.minute << ":" << s.local.second;
      ASSERT_EQ(s.hour, s.local.hour);
    }
  }
  // The case that matters happened: some minutes never showed second 0.
  EXPECT_LT(minutes_with_second_zero.size(), minutes.size());
}

TEST_F(ClockHoursTest, ChimeSoundsOnceAtEveryFullHour) {
  run_hours(2.01);
  ASSERT_EQ(host.tones().size(), 68u);
  std::vector<int> sweep;
  for (int f = 180; f <= 310; f += 10) sweep.push_back(f);
  for (int f = 320; f >= 130; f -= 10) sweep.push_back(f);
  for (std::size_t i = 0; i < 68; ++i) {
    const ToneRecord& t = host.tones()[i];
    EXPECT_DOUBLE_EQ(t.hz, 1193180.0 / (1193180 / sweep[i % 34]));
    // Back to back, two ticks each; the first begins a little after a boundary.
    if (i % 34 > 0) {
      EXPECT_NEAR(static_cast<double>(t.end_ns - t.start_ns), 2 * 54925493.3, 2);
      EXPECT_EQ(t.start_ns, host.tones()[i - 1].end_ns);
    } else {
      EXPECT_GT(t.end_ns - t.start_ns, tick_boundary_ns(1));
      EXPECT_LE(t.end_ns - t.start_ns, tick_boundary_ns(2));
    }
  }
  // 13:00 and 14:00, within the first pass of the hour.
  EXPECT_NEAR(static_cast<double>(host.tones()[0].start_ns) / 1e9, 59 * 60, 1.1);
  EXPECT_NEAR(static_cast<double>(host.tones()[34].start_ns) / 1e9, 119 * 60, 1.1);
}

TEST_F(ClockTest, ChimesAtTheStartWhenTheMinutesReadZero) {
  start_at(LocalTime{2000, 1, 1, 12, 0, 30, 0});
  wanted_options.chime_on = 1;
  run_until(10);
  ASSERT_EQ(host.tones().size(), 34u);
  EXPECT_EQ(host.tones()[0].start_ns, 0);
}

TEST_F(ClockTest, ClockSetTenMinutesLaterMovesTheHandsAtTheNextPass) {
  start_at(LocalTime{2000, 1, 1, 12, 10, 20, 0});
  host.clock_jump_at(SimHost::ns(5.3), 600);
  double min_at_6_5 = -1;
  host.action_at(SimHost::ns(6.5), [&] { min_at_6_5 = min; });
  run_until(6.6);
  EXPECT_EQ(min_at_6_5, 20);
  EXPECT_EQ(last_minute_angle, 90 - 6 * 20);
}

// After the clock is set, either way, the old hour hand leaves nothing behind:
// inside the hour hand's reach only the two hands show.
TEST_F(ClockTest, HourHandAfterTheClockIsSet) {
  struct Case {
    const char* what;
    int hour, minute;
    std::int64_t jump;
    int angle_after;
  };
  for (const Case c : {Case{"summer time ends", 2, 40, -3600, 40}, Case{"summer time begins", 2, 40, 3600, -20},
                       Case{"ten minutes on", 12, 10, 600, -280}, Case{"ten minutes back", 12, 20, -600, -275},
                       Case{"a minute back, one degree up", 12, 11, -60, -275},
                       Case{"a minute on, as every minute", 12, 10, 60, -276},
                       Case{"back over midnight", 0, 5, -600, -628},
                       // The new minute hand lies under the old hour hand at 12 o'clock.
                       Case{"an hour on at noon", 12, 0, 3600, -300}, Case{"an hour back at noon", 12, 0, -3600, -240}}) {
    start_at(LocalTime{2000, 1, 2, c.hour, c.minute, 20, 0});
    host.clock_jump_at(SimHost::ns(5.3), c.jump);
    const Framebuffer& s = shot_at(9.5);
    run_until(9.6);
    ASSERT_EQ(hour_angle, c.angle_after) << c.what;
    const PixelSet hour_hand = hand(1, 130, c.angle_after - 2, c.angle_after + 2);
    const PixelSet minute_hand = hand(1, 165, static_cast<int>(minute_angle), static_cast<int>(minute_angle) + 1);
    int stray = 0;
    for (const auto& [x, y] : coloured(s, 7)) {
      const bool within = (x - 300) * (x - 300) + (y - 239) * (y - 239) <= 132 * 132;
      if (within && hour_hand.count({x, y}) == 0 && minute_hand.count({x, y}) == 0) ++stray;
    }
    EXPECT_EQ(stray, 0) << c.what;
    EXPECT_TRUE(all_in(s, hour_hand, 7)) << c.what;
    EXPECT_TRUE(all_in(s, minute_hand, 7)) << c.what;
  }
}

TEST_F(ClockTest, SecondZeroCostsOneHandsStep) {
  start_at(LocalTime{2000, 1, 1, 12, 10, 0, 0});
  run_until(60);
  // One yield per pass: about 58 passes in a minute, not thousands.
  EXPECT_LE(host.yields(), 60u);
  EXPECT_GE(host.yields(), 55u);
}

TEST_F(ClockTest, DateAndDigitalTimeOnlyWhenOn) {
  for (const double on : {0.0, 1.0}) {
    start_at(LocalTime{1995, 3, 5, 12, 10, 20, 0});
    wanted_options.show_date = on;
    wanted_options.show_digital = on;
    const Framebuffer& s = shot_at(1.5);
    run_until(1.6);
    look_at(s);
    EXPECT_TRUE(row_shows(33, 21, "Horavant 1,O", 8, 0));
    if (on == 1) {
      EXPECT_TRUE(row_shows(34, 20, "05.03.1995", 8, 0));
      EXPECT_TRUE(row_shows(35, 22, "12:10:21", 8, 0));
    } else {
      EXPECT_EQ(count(0, 8 * 33, 16 * 19, 8 * 43 - 1, 16 * 20 - 1), 10 * 8 * 16);
      EXPECT_EQ(count(0, 8 * 34, 16 * 21, 8 * 42 - 1, 16 * 22 - 1), 8 * 8 * 16);
    }
  }
}

TEST_F(ClockTest, KeyRestartsTheProgramWithItsValuesReset) {
  start_at(LocalTime{2000, 1, 1, 12, 10, 20, 0});
  host.key_at(SimHost::ns(3), 'x', 45);
  double first_pass_before_restart = -1;
  host.action_at(SimHost::ns(2.9), [&] { first_pass_before_restart = first_pass; });
  run_until(3.0 + 1.2);
  EXPECT_EQ(first_pass_before_restart, 2);
  EXPECT_EQ(clock_starts, 2);
  EXPECT_EQ(resets, 2);
  EXPECT_TRUE(machine().keys.empty());
}

}  // namespace
}  // namespace hv::test
