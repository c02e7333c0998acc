// The whole program while the wall clock is set back and forward under it.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "clock/clock_loop.hpp"
#include "clock/dial.hpp"
#include "frame/program.hpp"
#include "seam/pc_keys.hpp"
#include "sim_fixture.hpp"

namespace hv::test {
namespace {

struct Look {
  std::string what;
  Framebuffer screen;
  double minute_angle = 0, hour_angle = 0;
};

class ClockSetTest : public SimTest {
 protected:
  ClockSetTest() : SimTest(LocalTime{2024, 5, 17, 10, 9, 0, 0}) {}

  void look_at_time(double t, const std::string& what) {
    looks.push_back(Look{what, {}, 0, 0});
    Look* l = &looks.back();
    host.action_at(SimHost::ns(t), [l] {
      l->screen = machine().fb;
      l->minute_angle = minute_angle;
      l->hour_angle = hour_angle;
    });
  }

  // The dial inside the seconds marker's reach (its arcs' chords come within 196) and above the texts, as a freshly
  // drawn clock shows it with the hands at the angles.
  Framebuffer clean_dial(double minute, double hour) {
    SimHost scratch;
    attach_host(scratch);
    set_screen_mode(18);
    fore_colour = 7;
    draw_strokes();
    for (int r = 165; r >= 1; --r) {
      draw_arc(300, 239, static_cast<std::int16_t>(r), to_int16(minute), to_int16(minute + 1));
    }
    for (int r = 130; r >= 1; --r) {
      draw_arc(300, 239, static_cast<std::int16_t>(r), to_int16(hour - 2), to_int16(hour + 2));
    }
    Framebuffer fb = machine().fb;
    attach_host(host);
    return fb;
  }
  static bool in_dial(int x, int y) { return y < 300 && (x - 300) * (x - 300) + (y - 239) * (y - 239) <= 194 * 194; }

  std::deque<Look> looks;
};

TEST_F(ClockSetTest, DialStaysCleanWhenTheClockIsSetEitherWay) {
  host.key_at(SimHost::ns(0.5), 'a', 30);
  host.key_at(SimHost::ns(12), 0, scan::f1);
  host.key_at(SimHost::ns(12.5), 13, scan::enter);  // Programmstart; the clock from about 20 s
  look_at_time(25, "started");
  const struct {
    double at;
    std::int64_t seconds;
    const char* what;
  } jumps[] = {{30, -3600, "summer time ends"}, {40, 3600, "summer time begins"}, {50, 600, "ten minutes on"},
               {60, -600, "ten minutes back"},  {70, -60, "a minute back"},     {80, 86400, "a day on"},
               {90, -86400 - 5 * 3600, "a day and five hours back"}};
  for (const auto& j : jumps) {
    host.clock_jump_at(SimHost::ns(j.at), j.seconds);
    look_at_time(j.at + 3, j.what);
  }
  look_at_time(130, "a minute later");
  host.end_at(SimHost::ns(131));
  try {
    run_program(host, horavant_program());
  } catch (const SimEnd&) {
  }
  ASSERT_EQ(looks.size(), 9u);
  for (const Look& l : looks) {
    ASSERT_EQ(l.screen.height(), 480) << l.what;
    const Framebuffer want = clean_dial(l.minute_angle, l.hour_angle);
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (in_dial(x, y) && l.screen.at(x, y) != want.at(x, y)) ++wrong;
    EXPECT_EQ(wrong, 0) << l.what;
  }
  // The hands show the time as set: 10:09 after the start, 09:09 after summer time ends.
  EXPECT_EQ(looks[0].minute_angle, 90 - 6 * 9);
  EXPECT_EQ(looks[0].hour_angle, -214);  // 90 - 304.5, halves to even
  EXPECT_EQ(looks[1].hour_angle, -184);
  EXPECT_EQ(looks[3].minute_angle, 90 - 6 * 19);
}

}  // namespace
}  // namespace hv::test
