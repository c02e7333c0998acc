/*
 * Checks pauses, tones and the time and date texts against a virtual clock, so that end times can
 * be compared to the nanosecond. A test places the clock relative to a tick boundary, calls pause
 * or sound, which move the clock on, and then reads the time or the recorded tones back. The rule
 * behind most expected values is that a wait of n ticks ends at the (n + 1)th boundary after its
 * start.
 */
#include <gtest/gtest.h>

#include "machine/tick_clock.hpp"
#include "sim_fixture.hpp"

namespace hv::test {
namespace {

// One nanosecond past boundary k the tick number is k and the next boundary to come is k + 1,
// which makes the expected ends below simple sums.
class TicksTest : public SimTest {
 protected:
  // Puts the virtual clock just after boundary k.
  void just_after_boundary(std::int64_t k) { host.set_now(tick_boundary_ns(k) + 1); }
};

TEST(TickArithmetic, BoundariesAreMultiplesOfTheTimerPeriod) {
  EXPECT_EQ(tick_boundary_ns(0), 0);
  EXPECT_EQ(tick_boundary_ns(1), 54925494);  // ceil(65536e9 / 1193180)
  // The exact period is about 54925493.2 ns, so boundaries are rounded up: 54925493 still belongs
  // to tick 0. The index has to undo that rounding exactly, even after a day of ticks.
  EXPECT_EQ(tick_index(54925493), 0);
  EXPECT_EQ(tick_index(54925494), 1);
  EXPECT_EQ(tick_index(tick_boundary_ns(1573040)), 1573040);  // a whole day of ticks
  EXPECT_EQ(tick_index(tick_boundary_ns(1573040) - 1), 1573039);
}

TEST_F(TicksTest, PauseZeroReturnsAtOnce) {
  just_after_boundary(10);
  const auto t0 = host.now();
  pause(0);
  EXPECT_EQ(host.now(), t0);
}

TEST_F(TicksTest, PauseWaitsForCountPlusOneBoundaries) {
  struct Case {
    std::int16_t count;
    std::int64_t boundaries;
  };
  // Begun in tick 100, a pause of 1 ends at boundary 102. A negative count still waits for the
  // next boundary, unlike 0, which returns at once.
  for (const Case c : {Case{1, 2}, Case{18, 19}, Case{9, 10}, Case{-5, 1}}) {
    just_after_boundary(100);
    pause(c.count);
    EXPECT_EQ(host.now(), tick_boundary_ns(100 + c.boundaries)) << "pause " << c.count;
  }
}

TEST_F(TicksTest, PauseEighteenLastsEighteenToNineteenTicks) {
  // Each start lies in tick 50 and each pause ends at boundary 69, so the length is 19 less the
  // phase: from 18.001 to 18.999 ticks.
  for (const double phase : {0.001, 0.5, 0.999}) {
    const std::int64_t start = tick_boundary_ns(50) + static_cast<std::int64_t>(phase * 54925493);
    host.set_now(start);
    pause(18);
    const double ticks = static_cast<double>(host.now() - start) / 54925493.2;
    EXPECT_GE(ticks, 18.0);
    EXPECT_LE(ticks, 19.0);
  }
}

TEST_F(TicksTest, TwoPausesOfNineLastAboutTwentyTicks) {
  just_after_boundary(7);
  // Ends on boundary 17. The second pause starts exactly there, does not count that boundary, and
  // ends on 27.
  pause(9);
  pause(9);
  EXPECT_EQ(ticks_now(), 7 + 20);
}

class MidnightTest : public TicksTest {
 protected:
  // Starting one second before midnight puts midnight at 1'000'000'000 ns of the virtual clock.
  MidnightTest() { new_host(LocalTime{1999, 12, 31, 23, 59, 59, 0}); }
};

TEST_F(MidnightTest, PauseEndsAtTheBoundaryWhereTheDateChanges) {
  attach_host(host);
  pause(100);  // would last past 00:00:04
  EXPECT_EQ(host.local_time().year, 2000);
  // The first boundary at or after midnight, one second into the run.
  EXPECT_EQ(host.now(), tick_boundary_ns(tick_index(1'000'000'000 - 1) + 1));
  EXPECT_EQ(time_text(), "00:00:00");
  EXPECT_EQ(date_text(), "01.01.2000");
}

TEST_F(TicksTest, BreakEndsOnlyTheRunningPause) {
  just_after_boundary(0);
  host.break_at(tick_boundary_ns(3));
  pause(18);
  EXPECT_EQ(host.now(), tick_boundary_ns(3));
  // The break was used up by the first pause: this one starts in tick 3 and runs its full 19
  // boundaries, to 22.
  pause(18);
  EXPECT_EQ(ticks_now(), 3 + 19);
}

// The counter starts again at the first boundary at or after midnight (00:00:00
// falls between boundaries 18 and 19 here); a pause running then ends there, also
// one that began after midnight but before that boundary.
TEST_F(MidnightTest, PauseEndsWhereTheCounterStartsAgain) {
  const std::int64_t midnight = 1'000'000'000;
  const std::int64_t restart = tick_boundary_ns(19);
  // The cases are named for where they lie around midnight and the restart; these two checks hold
  // the table to that.
  ASSERT_LT(tick_boundary_ns(18), midnight);
  ASSERT_GT(restart, midnight);
  struct Case {
    const char* what;
    std::int64_t begins;
    std::int64_t ends;
  };
  for (const Case c : {Case{"before midnight", midnight - 5'000'000, restart},
                       Case{"at midnight", midnight, restart},
                       Case{"after midnight, before the boundary", midnight + 20'000'000, restart},
                       Case{"on the boundary", restart, tick_boundary_ns(19 + 101)},
                       Case{"after the boundary", restart + 1, tick_boundary_ns(19 + 101)}}) {
    // A new host for each case, because the one before has left its clock at the restart or later,
    // past the start of some of the cases.
    new_host(LocalTime{1999, 12, 31, 23, 59, 59, 0});
    attach_host(host);
    host.set_now(c.begins);
    pause(100);
    EXPECT_EQ(host.now(), c.ends) << c.what;
  }
}

// A break request ends a pause only when it comes while that pause runs; one that
// came before (in a tone, a poll, or while drawing) is not kept for the next pause.
TEST_F(TicksTest, BreakBeforeAPauseIsNotKeptForIt) {
  enum class When { in_a_tone, in_a_poll, while_drawing, in_the_pause };
  for (const When w : {When::in_a_tone, When::in_a_poll, When::while_drawing, When::in_the_pause}) {
    new_host();
    attach_host(host);
    just_after_boundary(0);
    switch (w) {
      case When::in_a_tone:
        host.break_at(tick_boundary_ns(1));
        // Runs from tick 0 to boundary 3, so the break at boundary 1 falls inside the tone.
        sound(420, 2);
        break;
      case When::in_a_poll:
        host.break_at(host.now() + 500'000);
        EXPECT_EQ(read_key(), "");
        break;
      case When::while_drawing: {
        InputEvent e;
        e.kind = EventKind::break_request;
        host.push(e);
        break;
      }
      case When::in_the_pause: break;
    }
    // Read after the switch, since a tone has moved the clock on by then; the break and the
    // expected end are both counted from here.
    const std::int64_t begins = ticks_now();
    if (w == When::in_the_pause) host.break_at(tick_boundary_ns(begins + 4));
    pause(18);
    EXPECT_EQ(ticks_now(), begins + (w == When::in_the_pause ? 4 : 19)) << static_cast<int>(w);
  }
}

TEST_F(TicksTest, KeysTypedDuringAPauseAreQueued) {
  just_after_boundary(0);
  // Boundary 2 lies inside the pause, which still ends at boundary 6: a key is kept for later and
  // does not cut the wait short.
  host.key_at(tick_boundary_ns(2), 'a', 30);
  pause(5);
  EXPECT_EQ(ticks_now(), 6);
  EXPECT_EQ(machine().keys.size(), 1u);
}

TEST_F(TicksTest, SoundBelowTwentyHertzIsSilentAndImmediate) {
  just_after_boundary(4);
  const auto t0 = host.now();
  sound(19, 5);
  EXPECT_EQ(host.now(), t0);
  EXPECT_TRUE(host.tones().empty());
}

TEST_F(TicksTest, TickToneEndsAtTheNextBoundaryAtTheTimerPitch) {
  just_after_boundary(4);
  const auto t0 = host.now();
  sound(420, 0);
  ASSERT_EQ(host.tones().size(), 1u);
  const ToneRecord& t = host.tones()[0];
  EXPECT_EQ(t.start_ns, t0);
  EXPECT_EQ(t.end_ns, tick_boundary_ns(5));
  // The timer divides by a whole number: 1193180 / 420 is 2840.9, cut to 2840, which sounds at
  // about 420.14 Hz.
  EXPECT_DOUBLE_EQ(t.hz, 1193180.0 / 2840);
}

TEST_F(TicksTest, ChimeSweepOfThirtyFourTonesTakesSixtyEightTicks) {
  just_after_boundary(0);
  // 14 tones going up and 20 going down, each of count 1 and so two ticks long: 34 * 2 = 68.
  for (int f = 180; f <= 310; f += 10) sound(static_cast<std::int16_t>(f), 1);
  for (int f = 320; f >= 130; f -= 10) sound(static_cast<std::int16_t>(f), 1);
  ASSERT_EQ(host.tones().size(), 34u);
  EXPECT_EQ(ticks_now(), 68);
  for (const ToneRecord& t : host.tones()) {
    // Boundaries are rounded to whole nanoseconds and the first tone starts 1 ns after one, hence
    // the 2 ns allowed.
    EXPECT_NEAR(static_cast<double>(t.end_ns - t.start_ns), 2 * 54925493.2, 2.0);
  }
  EXPECT_DOUBLE_EQ(host.tones()[0].hz, 1193180.0 / (1193180 / 180));
  EXPECT_LT(host.tones()[33].hz - 130.0, 0.1);
}

TEST_F(TicksTest, TimeAndDateTexts) {
  new_host(LocalTime{1995, 3, 5, 9, 5, 7, 0});
  attach_host(host);
  EXPECT_EQ(time_text(), "09:05:07");
  EXPECT_EQ(date_text(), "05.03.1995");
  // 09:05:07 plus 14:54:52.999 is 23:59:59.999: the text drops the fraction and does not round up
  // into the next day.
  host.set_now(SimHost::ns(14 * 3600 + 54 * 60 + 52.999));
  EXPECT_EQ(time_text(), "23:59:59");
  host.set_now(SimHost::ns(14 * 3600 + 54 * 60 + 53));
  EXPECT_EQ(time_text(), "00:00:00");
  EXPECT_EQ(date_text(), "06.03.1995");
}

}  // namespace
}  // namespace hv::test
