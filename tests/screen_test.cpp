/*
 * Calls the simulated screen's drawing routines and reads the result back from its pixels and text
 * position. A test sets the mode first, since that resets the colours, then sets the global
 * fore_colour and back_colour, draws, and checks. Text columns and rows count from 1, while pixels
 * count from 0. A character cell is 8 pixels wide and 14 high in mode 16 or 16 high in mode 18,
 * and text_y holds the lowest pixel line of the current text row.
 */
#include <gtest/gtest.h>

#include <string>

#include "sim_fixture.hpp"

namespace hv::test {
namespace {

using ScreenTest = SimTest;

TEST_F(ScreenTest, ModeChangeGivesBlackScreenDefaultColoursAndHome) {
  for (const std::int16_t mode : {std::int16_t{16}, std::int16_t{18}}) {
    // Each pass first spoils the colours, the picture and the text position, so the checks see a
    // real reset, even when mode 16 is set again over mode 16.
    set_screen_mode(16);
    fore_colour = 4;
    back_colour = 8;
    fill_box(0, 0, 639, 349);
    print_at(10, 10, "x");
    set_screen_mode(mode);
    EXPECT_EQ(screen_width(), 640);
    EXPECT_EQ(screen_height(), mode == 16 ? 350 : 480);
    EXPECT_EQ(char_height(), mode == 16 ? 14 : 16);
    EXPECT_EQ(count(0, 0, 0, 639, screen_height() - 1), 640 * screen_height());
    EXPECT_EQ(fore_colour, 15);
    EXPECT_EQ(back_colour, 0);
    EXPECT_FALSE(machine().pointer_shown);
    EXPECT_EQ(machine().text_x, 0);
    EXPECT_EQ(machine().text_y, char_height() - 1);
  }
}

TEST_F(ScreenTest, FillBoxCornersEitherWay) {
  set_screen_mode(16);
  fore_colour = 8;
  fill_box(0, 0, 639, 349);
  EXPECT_EQ(count(8, 0, 0, 639, 349), 640 * 350);
  // Setting the mode again wipes the first box, so the next count cannot be met by old pixels. It
  // also resets the colour, which is why fore_colour is set anew.
  set_screen_mode(16);
  fore_colour = 8;
  fill_box(639, 349, 0, 0);
  EXPECT_EQ(count(8, 0, 0, 639, 349), 640 * 350);
  set_screen_mode(16);
  fore_colour = 2;
  fill_box(30, 20, 10, 25);
  // Both corners belong to the box: columns 10 to 30 are 21, rows 20 to 25 are 6.
  EXPECT_EQ(count(2, 0, 0, 639, 349), 21 * 6);
  EXPECT_EQ(pixel(10, 20), 2);
  EXPECT_EQ(pixel(30, 25), 2);
}

TEST_F(ScreenTest, FillBoxOffTheScreenIsClipped) {
  set_screen_mode(16);
  fore_colour = 2;
  fill_box(-100, -100, 5000, 5000);
  EXPECT_EQ(count(2, 0, 0, 639, 349), 640 * 350);
}

TEST_F(ScreenTest, ClearScreenPaintsBlackAndKeepsColours) {
  set_screen_mode(16);
  fore_colour = 8;
  fill_box(0, 0, 639, 349);
  fore_colour = 14;
  back_colour = 8;
  clear_screen();
  // The screen goes to colour 0 although back_colour is 8 at this point.
  EXPECT_EQ(count(0, 0, 0, 639, 349), 640 * 350);
  EXPECT_EQ(fore_colour, 14);
  EXPECT_EQ(back_colour, 8);
}

TEST_F(ScreenTest, TrailingBlanksPaintWholeCells) {
  set_screen_mode(16);
  fore_colour = 7;
  back_colour = 8;
  // The literal is split after \x81 because the c that follows is a hexadecimal digit and would be
  // read as part of the escape.
  print_at(4, 18, "Start? bel.Taste dr\x81" "cken xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
  const std::string line = "- Stundenschlag ist abgeschaltet.                         ";
  // The column numbers checked below depend on this length, trailing blanks included.
  ASSERT_EQ(line.size(), 58u);
  fore_colour = 4;
  print_at(4, 18, line);
  EXPECT_TRUE(row_shows(4, 18, line, 4, 8));
  // Columns 4 to 61 are the line; column 62 still shows the old text.
  EXPECT_TRUE(cell_shows(62, 18, 'x', 7, 8));
}

TEST_F(ScreenTest, ShorterTextLeavesTheRestOfTheLonger) {
  set_screen_mode(16);
  fore_colour = 4;
  back_colour = 8;
  print_at(4, 12, "- Datum ist ausgeblendet.");
  print_at(4, 12, "* Uhr");
  EXPECT_TRUE(row_shows(4, 12, "* Uhr", 4, 8));
  // The five new characters cover columns 4 to 8, so the old text survives from its sixth
  // character, at column 9.
  EXPECT_TRUE(row_shows(9, 12, "um ist ausgeblendet.", 4, 8));
}

TEST_F(ScreenTest, GermanLettersShowTheirCodePageGlyphs) {
  set_screen_mode(16);
  print_at(1, 1, "\x84\x94\x81");
  EXPECT_TRUE(row_shows(1, 1, "\x84\x94\x81", 15, 0));
  // The glyphs differ from the plain vowels and from blanks.
  EXPECT_FALSE(cell_shows(1, 1, 'a', 15, 0));
  EXPECT_FALSE(cell_shows(3, 1, 'u', 15, 0));
  // The three cells span pixels 0 to 23 across and 0 to 13 down; enough lit pixels there rule out
  // blank glyphs.
  EXPECT_GT(count(15, 0, 0, 23, 13), 20);
}

TEST_F(ScreenTest, TextEndingAtColumnEightyWrapsAndLeavesARowEmpty) {
  set_screen_mode(18);
  print_at(79, 5, "ab");
  EXPECT_TRUE(row_shows(79, 5, "ab", 15, 0));
  // The wrap moved to row 6, the new line of print_at to row 7.
  EXPECT_EQ(machine().text_y, 7 * 16 - 1);
  EXPECT_EQ(count(15, 0, 80, 639, 95), 0);
}

TEST_F(ScreenTest, TextThatDoesNotFitContinuesOnTheNextRow) {
  set_screen_mode(16);
  print_at(78, 3, "abcde");
  EXPECT_TRUE(row_shows(78, 3, "abc", 15, 0));
  EXPECT_TRUE(row_shows(1, 4, "de", 15, 0));
  // Columns 78 to 80 take three letters, the other two go to row 4, and the closing new line
  // leaves the position on row 5.
  EXPECT_EQ(machine().text_y, 5 * 14 - 1);
}

TEST_F(ScreenTest, ColumnAndRowBeyondTheGridWriteAtTheLast) {
  set_screen_mode(18);
  fore_colour = 2;
  back_colour = 1;
  print_at(100, 3, "q");
  EXPECT_TRUE(cell_shows(80, 3, 'q', 2, 1));
  // Row 40 writes at row 30; the new line that follows scrolls by one row.
  fill_box(0, 0, 7, 15);  // a mark in the top row that the scroll removes
  print_at(1, 40, "z");
  EXPECT_TRUE(cell_shows(1, 29, 'z', 2, 1));
  // The row that scrolls in at the bottom is filled with back_colour, here 1, rather than black.
  EXPECT_EQ(count(1, 0, 464, 639, 479), 640 * 16);
  EXPECT_EQ(count(2, 0, 0, 7, 15), 0);
}

TEST_F(ScreenTest, LineFeedScrollsOnlyFromTheLastRow) {
  set_screen_mode(16);
  fore_colour = 2;
  fill_box(0, 0, 639, 13);
  // Mode 16 has 350 / 14 = 25 text rows. The new line after row 24 still has a row to go to; the
  // one after row 25 has none, so it scrolls the band off the top.
  print_at(1, 24, "");
  EXPECT_EQ(count(2, 0, 0, 639, 13), 640 * 14);
  print_at(1, 25, "");
  EXPECT_EQ(count(2, 0, 0, 639, 13), 0);
}

TEST_F(ScreenTest, EmptyTextDrawsNothingButMovesToTheNextRow) {
  set_screen_mode(16);
  const auto before = machine().fb.pixels();
  print_at(5, 5, "");
  EXPECT_EQ(machine().fb.pixels(), before);
  EXPECT_EQ(machine().text_x, 0);
  EXPECT_EQ(machine().text_y, 6 * 14 - 1);
}

TEST_F(ScreenTest, ForeEqualToBackGivesSolidBlocks) {
  set_screen_mode(16);
  fore_colour = 6;
  back_colour = 6;
  print_at(2, 2, "Ab");
  // Two cells of 8 x 14 pixels, filled completely because glyph and background share a colour.
  EXPECT_EQ(count(6, 8, 14, 23, 27), 16 * 14);
}

TEST_F(ScreenTest, ControlBytes) {
  set_screen_mode(16);
  // The backspace only steps back, so c replaces b; the carriage return goes to column 1 of the
  // same row, not to column 5 where the text began.
  print_at(5, 2, "ab\bc\rd");
  EXPECT_TRUE(row_shows(1, 2, "d", 15, 0));
  EXPECT_TRUE(row_shows(5, 2, "ac", 15, 0));
  print_at(1, 4, "\bx");  // a backspace at column 1 stays there
  EXPECT_TRUE(cell_shows(1, 4, 'x', 15, 0));
  // A line feed inside the text moves down but keeps the column: after a at column 3, b lands at
  // column 4 of the next row.
  print_at(3, 6, "a\nb");
  EXPECT_TRUE(cell_shows(3, 6, 'a', 15, 0));
  EXPECT_TRUE(cell_shows(4, 7, 'b', 15, 0));
}

TEST_F(ScreenTest, BellSoundsTheBeep) {
  set_screen_mode(16);
  print_at(1, 1, "\a");
  EXPECT_EQ(host.tones().size(), 1u);
  EXPECT_EQ(count(0, 0, 0, 639, 349), 640 * 350);
}

TEST_F(ScreenTest, DrawingHidesThePointer) {
  set_screen_mode(16);
  // The pointer is shown again before each call, because the previous one has already hidden it.
  show_pointer();
  fill_box(0, 0, 1, 1);
  EXPECT_FALSE(machine().pointer_shown);
  show_pointer();
  print_at(1, 1, "a");
  EXPECT_FALSE(machine().pointer_shown);
  show_pointer();
  clear_screen();
  EXPECT_FALSE(machine().pointer_shown);
}

TEST_F(ScreenTest, PaletteIsTheStandardOne) {
  const auto& p = palette();
  struct Case {
    int colour;
    Rgb rgb;
  };
  // Colour 6 breaks the pattern of its neighbours: its green is 85, not 170, which makes it brown
  // instead of dark yellow.
  for (const Case c : {Case{0, {0, 0, 0}}, Case{2, {0, 170, 0}}, Case{4, {170, 0, 0}}, Case{6, {170, 85, 0}},
                       Case{7, {170, 170, 170}}, Case{8, {85, 85, 85}}, Case{9, {85, 85, 255}},
                       Case{14, {255, 255, 85}}, Case{15, {255, 255, 255}}}) {
    EXPECT_EQ(p[static_cast<std::size_t>(c.colour)].r, c.rgb.r) << c.colour;
    EXPECT_EQ(p[static_cast<std::size_t>(c.colour)].g, c.rgb.g) << c.colour;
    EXPECT_EQ(p[static_cast<std::size_t>(c.colour)].b, c.rgb.b) << c.colour;
  }
}

}  // namespace
}  // namespace hv::test
