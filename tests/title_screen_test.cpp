#include <gtest/gtest.h>

#include "sim_fixture.hpp"
#include "title/title_screen.hpp"

namespace hv::test {
namespace {

class TitleTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    set_screen_mode(16);
    fore_colour = 8;
    fill_box(0, 0, 639, 349);
  }
};

const std::string prompt = "Start? bel.Taste dr\x81" "cken";

TEST_F(TitleTest, PictureShowsNamesFramesDiscHandsAndPrompt) {
  draw_title_picture();
  for (int row = 12; row <= 15; ++row) EXPECT_TRUE(row_shows(39, row, "Horavant", 4, 8)) << row;
  // The two crossed frames.
  for (int x = 200; x <= 400; ++x) EXPECT_TRUE(pixel(x, 150) == 4 && pixel(x, 230) == 4) << x;
  for (int y = 150; y <= 230; ++y) EXPECT_TRUE(pixel(200, y) == 4 && pixel(400, y) == 4) << y;
  for (int x = 202; x <= 398; ++x) EXPECT_TRUE(pixel(x, 148) == 4 && pixel(x, 232) == 4) << x;
  for (int y = 148; y <= 232; ++y) EXPECT_TRUE(pixel(202, y) == 4 && pixel(398, y) == 4) << y;
  EXPECT_EQ(pixel(201, 149), 8);
  // The red disc: rows 156 to 213; the grey hands lie on it.
  EXPECT_EQ(count(4, 229, 151, 291, 155), 0);
  EXPECT_EQ(count(4, 229, 214, 291, 216), 0);
  EXPECT_EQ(count(4, 231, 178, 288, 191) + count(8, 231, 178, 288, 191), 58 * 14);
  EXPECT_EQ(count(4, 230, 178, 230, 191) + count(4, 289, 178, 289, 191), 0);
  for (const auto& [x, y] : {std::pair{260, 160}, {261, 160}, {260, 185}, {261, 185}, {275, 195}, {276, 195}, {268, 190}}) {
    EXPECT_EQ(pixel(x, y), 8) << x << "," << y;
  }
  EXPECT_TRUE(row_shows(27, 18, prompt, 7, 8));
}

TEST_F(TitleTest, KeyTypedBeforeThePictureEndsTheWaitAtOnce) {
  type('q', 16);
  show_title_screen();
  // No wait at all: the 95 curtain pauses of two ticks each are all the time spent.
  EXPECT_EQ(ticks_now(), 190);
  EXPECT_TRUE(machine().keys.empty());
}

TEST_F(TitleTest, CurtainCoversThePanelButNotThePrompt) {
  draw_title_picture();
  close_curtain();
  EXPECT_EQ(count(8, 5, 140, 400, 234), 396 * 95);
  EXPECT_EQ(count(4, 0, 0, 639, 349), 0);  // names, frames and disc are all gone
  EXPECT_TRUE(row_shows(27, 18, prompt, 7, 8));
}

TEST_F(TitleTest, SettingsPanelReportsAllOptionsOffAndCoversThePrompt) {
  draw_title_picture();
  close_curtain();
  show_settings_panel();
  EXPECT_TRUE(row_shows(4, 10, "Bitte w\x84hlen Sie \x81" "ber die Men\x81zeile aus...", 7, 8));
  EXPECT_TRUE(row_shows(4, 12, "- Datum ist ausgeblendet.", 4, 8));
  EXPECT_TRUE(row_shows(4, 14, "- Zus\x84tzliche Digitalanzeige aus.", 4, 8));
  EXPECT_TRUE(row_shows(4, 16, "- Uhrticken (15 Sek.) ist abgestellt.", 4, 8));
  EXPECT_TRUE(row_shows(4, 18, "- Stundenschlag ist abgeschaltet.                         ", 4, 8));
  // Nothing of the prompt is left on row 18.
  EXPECT_EQ(count(7, 0, 238, 639, 251), 0);
}

}  // namespace
}  // namespace hv::test
