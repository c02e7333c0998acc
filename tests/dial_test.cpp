#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "clock/dial.hpp"
#include "sim_fixture.hpp"

namespace hv::test {
namespace {

class DialTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    set_screen_mode(18);
  }
  // The strokes at 12, 6, 9 and 3 o'clock are all in the colour: 4 x 31 pixels.
  bool strokes_in(std::uint8_t colour) const {
    return count(colour, 300, 50, 300, 80) == 31 && count(colour, 300, 400, 300, 430) == 31 &&
           count(colour, 110, 239, 140, 239) == 31 && count(colour, 460, 239, 490, 239) == 31;
  }
};

TEST_F(DialTest, RimIsThreeDarkGreyCircles) {
  draw_dial();
  for (const int y : {38, 39, 40}) EXPECT_EQ(pixel(300, y), 8) << y;
  for (const int x : {499, 500, 501}) EXPECT_EQ(pixel(x, 239), 8) << x;
  EXPECT_EQ(pixel(300, 37), 0);
  EXPECT_EQ(pixel(300, 41), 0);
  EXPECT_EQ(pixel(502, 239), 0);
  EXPECT_EQ(pixel(498, 239), 0);
  // The bottom and left ends as well: the dial is centred on (300, 239), not the screen.
  for (const int y : {438, 439, 440}) EXPECT_EQ(pixel(300, y), 8) << y;
  for (const int x : {99, 100, 101}) EXPECT_EQ(pixel(x, 239), 8) << x;
}

TEST_F(DialTest, StrokesAreLightGreyAndNothingElseIsInsideTheRim) {
  draw_dial();
  EXPECT_TRUE(strokes_in(7));
  EXPECT_EQ(count(7, 0, 0, 639, 479), 4 * 31);
  // Inside the rim only the strokes are drawn.
  int other = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const int dx = x - 300, dy = y - 239;
      if (dx * dx + dy * dy < 197 * 197 && pixel(x, y) != 0 && pixel(x, y) != 7) ++other;
    }
  EXPECT_EQ(other, 0);
}

TEST_F(DialTest, MakersPanelWithItsTwoLabels) {
  draw_dial();
  // The outline, 360 pixels, and nothing else of it outside the label rows.
  EXPECT_EQ(count(8, 490, 410, 630, 410), 141);
  EXPECT_EQ(count(8, 490, 450, 630, 450), 141);
  EXPECT_EQ(count(8, 490, 411, 490, 449), 39);
  EXPECT_EQ(count(8, 630, 411, 630, 449), 39);
  EXPECT_EQ(count(8, 491, 411, 629, 415) + count(8, 491, 448, 629, 449), 0);
  EXPECT_TRUE(row_shows(63, 27, "Marvola Software", 8, 0));
  ASSERT_EQ(notice_label.size(), 15u);
  EXPECT_TRUE(row_shows(63, 28, notice_label, 8, 0));
  // Both labels stay inside the outline.
  EXPECT_EQ(count(8, 631, 0, 639, 479), 0);
  EXPECT_EQ(count(8, 491, 411, 495, 449), 0);
}

TEST_F(DialTest, NothingOutsideRimAndPanel) {
  draw_dial();
  int stray = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const int dx = x - 300, dy = y - 239;
      const bool in_ring = dx * dx + dy * dy >= 197 * 197 && std::abs(dx) <= 201 && std::abs(dy) <= 201;
      const bool in_panel = x >= 490 && x <= 630 && y >= 410 && y <= 450;
      if (!in_ring && !in_panel && pixel(x, y) != 0 && pixel(x, y) != 7) ++stray;
    }
  EXPECT_EQ(stray, 0);
  // The program's colours stay as the dial left them.
  EXPECT_EQ(fore_colour, 8);
  EXPECT_EQ(back_colour, 0);
}

TEST_F(DialTest, StrokesUseTheCallersColour) {
  fore_colour = 4;
  draw_strokes();
  EXPECT_TRUE(strokes_in(4));
  EXPECT_EQ(count(4, 0, 0, 639, 479), 4 * 31);
  EXPECT_EQ(fore_colour, 4);
}

TEST_F(DialTest, StrokesRepairWhatAHandCovered) {
  draw_dial();
  const auto dial = machine().fb.pixels();
  fore_colour = 14;
  draw_line(300, 239, 300, 74);  // a minute hand at 12 o'clock over the stroke's inner end
  EXPECT_FALSE(strokes_in(7));
  fore_colour = 0;
  draw_line(300, 239, 300, 74);
  fore_colour = 7;
  draw_strokes();
  EXPECT_EQ(machine().fb.pixels(), dial);
}

}  // namespace
}  // namespace hv::test
