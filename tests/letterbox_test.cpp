/*
 * Checks the arithmetic that fits a 640-pixel-wide screen into a window of another size and shape.
 * Tables of window sizes go through place_picture, whose Placement window_to_screen then uses to
 * turn window points back into screen pixels. The starting window size is checked on its own, and
 * none of the tests needs a host or a real window.
 */
#include <gtest/gtest.h>

#include "host/letterbox.hpp"

namespace hv::test {
namespace {

TEST(Letterbox, PictureIsTheLargestCentred4To3ForBothModes) {
  struct Case {
    int win_w, win_h, screen_h;
    struct {
      int x, y, w, h, step_x, step_y;
    } want;
  };
  // The steps are the scale rounded down, but at least 1: 1440 x 1080 at 350 lines gives 1440 /
  // 640 = 2.25, so 2, and 1080 / 350 = 3.09, so 3.
  const Case cases[] = {
      {1280, 960, 480, {0, 0, 1280, 960, 2, 2}},
      {1280, 960, 350, {0, 0, 1280, 960, 2, 2}},
      {640, 480, 350, {0, 0, 640, 480, 1, 1}},
      {1920, 1080, 480, {240, 0, 1440, 1080, 2, 2}},  // full screen on a 16:9 display
      {1920, 1080, 350, {240, 0, 1440, 1080, 2, 3}},
      {3840, 2160, 350, {480, 0, 2880, 2160, 4, 6}},
      {1366, 768, 350, {171, 0, 1024, 768, 1, 2}},
      {1000, 600, 480, {100, 0, 800, 600, 1, 1}},   // wide window: bars left and right
      {800, 1000, 350, {0, 200, 800, 600, 1, 1}},   // tall window: bars above and below
      {641, 481, 480, {0, 0, 641, 481, 1, 1}},
      {1281, 960, 480, {0, 0, 1280, 960, 2, 2}},
      {100, 100, 480, {0, 12, 100, 75, 1, 1}},      // smaller than the screen
  };
  for (const Case& c : cases) {
    const Placement p = place_picture(c.win_w, c.win_h, 640, c.screen_h);
    SCOPED_TRACE(testing::Message() << c.win_w << "x" << c.win_h << " mode " << c.screen_h);
    // Rect holds its last column and row inclusively, hence the - 1.
    EXPECT_EQ(p.area, (Rect{c.want.x, c.want.y, c.want.x + c.want.w - 1, c.want.y + c.want.h - 1}));
    EXPECT_EQ(p.step_x, c.want.step_x);
    EXPECT_EQ(p.step_y, c.want.step_y);
  }
  EXPECT_TRUE(place_picture(0, 0, 640, 480).empty());
}

TEST(Letterbox, WindowPointsMapToScreenPixelsClamped) {
  struct Case {
    int win_w, win_h, screen_h, wx, wy, sx, sy;
  };
  // Points in the bars or outside the window clamp to the nearest edge: at 1000 x 600 the picture
  // covers x 100 to 899, so 99 gives 0 and 950 gives 639.
  const Case cases[] = {
      {1280, 960, 480, 641, 481, 320, 240}, {1280, 960, 350, 641, 481, 320, 175},
      {1280, 960, 480, 0, 0, 0, 0},         {1280, 960, 480, 1279, 959, 639, 479},
      {1280, 960, 350, 1279, 959, 639, 349}, {1280, 960, 480, -5, 2000, 0, 479},
      {1000, 600, 480, 99, 300, 0, 240},     {1000, 600, 480, 500, 300, 320, 240},
      {1000, 600, 480, 950, 599, 639, 479},  {1000, 600, 350, 100, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Placement p = place_picture(c.win_w, c.win_h, 640, c.screen_h);
    const Point s = window_to_screen(p, 640, c.screen_h, c.wx, c.wy);
    EXPECT_EQ(s.x, c.sx) << c.win_w << "x" << c.win_h << " at " << c.wx << "," << c.wy;
    EXPECT_EQ(s.y, c.sy) << c.win_w << "x" << c.win_h << " at " << c.wx << "," << c.wy;
  }
}

TEST(Letterbox, DefaultWindowIsTheLargestFourByThreeInNinetyPercentOfTheDesktop) {
  struct Case {
    int usable_w, usable_h, w, h;
  };
  // Sizes stay exact multiples of 4 x 3: 90% of 768 is 691, which drops to 690 and so 920 wide.
  // Tiny or zero desktops get 320 x 240, even where that exceeds them.
  for (const Case c : {Case{1280, 1024, 1152, 864}, Case{1366, 768, 920, 690}, Case{800, 600, 720, 540},
                       Case{1920, 1080, 1296, 972}, Case{1920, 1050, 1260, 945}, Case{1080, 1920, 972, 729},
                       Case{3840, 2160, 2592, 1944}, Case{640, 480, 576, 432}, Case{300, 200, 320, 240},
                       Case{0, 0, 320, 240}}) {
    const WindowSize s = default_window_size(c.usable_w, c.usable_h);
    EXPECT_EQ(s.w, c.w) << c.usable_w << "x" << c.usable_h;
    EXPECT_EQ(s.h, c.h) << c.usable_w << "x" << c.usable_h;
  }
}

}  // namespace
}  // namespace hv::test
