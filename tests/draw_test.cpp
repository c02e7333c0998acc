/*
 * Checks lines, boxes, circles, arcs and printed text pixel by pixel on the simulated screen. Many
 * tests draw on a freshly set black screen, gather the coloured pixels as a set of coordinates and
 * compare it with a written list or with another drawing that must look the same. Such a set tells
 * where something was drawn but not in which colour, so tests about colour count pixels or compare
 * the whole buffer. The last tests repeat arcs and prints, whose results may be kept between
 * calls, and also watch the framebuffer's dirty area and version, which tell a change on the
 * screen from mere drawing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "machine/draw_parts.hpp"
#include "sim_fixture.hpp"

namespace hv::test {
namespace {

using Pixels = std::set<std::pair<int, int>>;

class DrawTest : public SimTest {
 protected:
  // The pixels that differ from black after drawing on a fresh screen.
  Pixels drawn(const std::function<void()>& draw, std::int16_t mode = 18) {
    // The mode comes first: it gives an empty screen, so nothing drawn earlier counts, and it
    // settles the width and height that the loops below ask for. Anything drawn in colour 0 is
    // invisible to this set.
    set_screen_mode(mode);
    draw();
    Pixels out;
    for (int y = 0; y < screen_height(); ++y)
      for (int x = 0; x < screen_width(); ++x)
        if (pixel(x, y) != 0) out.insert({x, y});
    return out;
  }
  Pixels arc(std::int16_t x, std::int16_t y, std::int16_t r, std::int16_t a1, std::int16_t a2) {
    return drawn([=] { draw_arc(x, y, r, a1, a2); });
  }
  Pixels line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    return drawn([=] { draw_line(x1, y1, x2, y2); });
  }
};

TEST_F(DrawTest, LinesColourExactlyTheirPixelsInEitherDirection) {
  struct Case {
    std::int16_t x1, y1, x2, y2;
    Pixels want;
  };
  // The sets are written out because the pixels are not simply the nearest ones. From (1,0) to
  // (0,3) the exact x in row 1 is 2/3, yet the pixel is at 0. Swapping the ends can change the
  // line as well: (0,0) to (2,1) passes through (1,0), the way back through (1,1).
  const std::vector<Case> cases = {
      {0, 0, 2, 1, {{0, 0}, {1, 0}, {2, 1}}},
      {2, 1, 0, 0, {{2, 1}, {1, 1}, {0, 0}}},
      {0, 0, 1, 2, {{0, 0}, {0, 1}, {1, 2}}},
      {1, 0, 0, 2, {{1, 0}, {0, 1}, {0, 2}}},
      {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {1, 0, 0, 3, {{1, 0}, {0, 1}, {0, 2}, {0, 3}}},
      {5, 5, 5, 5, {{5, 5}}},
      {260, 185, 275, 195, {{260, 185}, {261, 186}, {262, 186}, {263, 187}, {264, 188}, {265, 188},
                            {266, 189}, {267, 190}, {268, 190}, {269, 191}, {270, 192}, {271, 192},
                            {272, 193}, {273, 194}, {274, 194}, {275, 195}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line(c.x1, c.y1, c.x2, c.y2), c.want) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
}

TEST_F(DrawTest, OperationsPaintInForeColourAndHideThePointer) {
  const std::vector<std::function<void()>> ops = {
      [] { draw_line(10, 10, 40, 20); },     [] { draw_box(10, 10, 40, 20); },
      [] { draw_circle(100, 100, 30); },     [] { fill_circle(100, 100, 30); },
      [] { draw_arc(100, 100, 30, 10, 50); },
  };
  for (std::size_t i = 0; i < ops.size(); ++i) {
    set_screen_mode(18);
    fore_colour = 4;
    // The back colour differs from both 4 and 0, so a pixel painted in it by mistake would be
    // missing from the sum checked below.
    back_colour = 9;
    // Shown anew for each operation, so that finding it hidden afterwards is the work of that
    // operation alone.
    show_pointer();
    ops[i]();
    EXPECT_FALSE(machine().pointer_shown) << i;
    const int painted = count(4, 0, 0, 639, 479);
    EXPECT_GT(painted, 0) << i;
    EXPECT_EQ(painted + count(0, 0, 0, 639, 479), 640 * 480) << i;
  }
}

TEST_F(DrawTest, BoxIsTheOutlineOnlyWhicheverCornersComeFirst) {
  Pixels want;
  // The horizontal sides hold the corners, 2 x 141 pixels, and the vertical ones only the rows
  // between, 2 x 39, which makes the 360 checked below.
  for (int x = 490; x <= 630; ++x) want.insert({x, 410}), want.insert({x, 450});
  for (int y = 411; y <= 449; ++y) want.insert({490, y}), want.insert({630, y});
  ASSERT_EQ(want.size(), 360u);
  EXPECT_EQ(drawn([] { draw_box(490, 410, 630, 450); }), want);
  EXPECT_EQ(drawn([] { draw_box(630, 450, 490, 410); }), want);
  EXPECT_EQ(drawn([] { draw_box(490, 450, 630, 410); }), want);
}

TEST_F(DrawTest, SineTable) {
  struct Case {
    int angle;
    std::int16_t value;
  };
  // These are the table's own values and not sines rounded afresh: at 3 degrees it holds 1716,
  // where 32767 times the sine is about 1714.9. Replacing the table by a computed sine would shift
  // pixels. At the ends of the 16-bit range, -32768 + 91 * 360 is -8 and 32767 - 91 * 360 is 7.
  for (const Case c : {Case{0, 0}, Case{1, 572}, Case{2, 1144}, Case{3, 1716}, Case{30, 16383}, Case{45, 23170},
                       Case{60, 28377}, Case{84, 32587}, Case{89, 32762}, Case{90, 32767},
                       // the other quadrants mirror the table
                       Case{120, 28377}, Case{150, 16383}, Case{180, 0}, Case{183, -1716}, Case{270, -32767},
                       Case{330, -16383}, Case{359, -572},
                       // any angle is reduced modulo 360
                       Case{360, 0}, Case{450, 32767}, Case{-270, 32767}, Case{-632, 32747}, Case{-30, -16383},
                       Case{-32768, table_sine(-32768 + 91 * 360)}, Case{32767, table_sine(32767 - 91 * 360)}}) {
    EXPECT_EQ(table_sine(c.angle), c.value) << c.angle;
  }
}

TEST_F(DrawTest, RimPointsTruncateTowardTheCentre) {
  struct Case {
    int r, angle;
    Point want;
  };
  // At radius 200 and 1 degree, x is 200 * 32762 / 32767 = 199.97, cut to 199, and y is 200 * 572
  // / 32767 = 3.49, cut to 3, which gives (499, 236). Negative offsets are cut towards 0 as well:
  // at 210 degrees -173.2 and -99.997 become -173 and -99, so the point is (127, 338).
  for (const Case c : {Case{200, 0, {500, 239}}, Case{200, 1, {499, 236}}, Case{200, 30, {473, 140}},
                       Case{202, 12, {497, 197}}, Case{200, 90, {300, 39}}, Case{200, 180, {100, 239}},
                       Case{200, 270, {300, 439}}, Case{200, 210, {127, 338}}, Case{165, -270, {300, 74}},
                       Case{165, -631, {302, 75}}, Case{0, 77, {300, 239}}, Case{32767, 90, {300, 239 - 32767}}}) {
    EXPECT_EQ(rim_point(300, 239, c.r, c.angle), c.want) << c.r << " at " << c.angle;
  }
}

TEST_F(DrawTest, ArcStartsAtItsFirstAngleAndRunsCounterClockwise) {
  // The rim points at 90, 91 and 92 degrees are (300,38), (297,39) and (293,39), joined by lines.
  // Only the distance between the two angles counts: 90 to 88 also runs two degrees
  // counter-clockwise from 90, neither back to 88 nor the long way round to it.
  const Pixels want = {{300, 38}, {299, 38}, {293, 39}, {294, 39}, {295, 39}, {296, 39}, {297, 39}, {298, 39}};
  EXPECT_EQ(arc(300, 239, 201, 90, 92), want);
  EXPECT_EQ(arc(300, 239, 201, 90, 88), want);
  EXPECT_NE(arc(300, 239, 201, 88, 90), want);
}

TEST_F(DrawTest, ArcAnglesAreReducedModuloAFullTurn) {
  // A one-degree arc is a single line between two rim points, so it can be compared with
  // draw_line. -270 and 90 are the same angle, and so are -632 and 88, because -632 + 720 = 88.
  EXPECT_EQ(arc(300, 239, 165, -270, -269), line(300, 74, 298, 75));
  EXPECT_EQ(arc(300, 239, 165, 90, 91), line(300, 74, 298, 75));
  EXPECT_EQ(arc(300, 239, 165, -632, -631), line(305, 75, 302, 75));
  EXPECT_EQ(arc(300, 239, 165, 88, 89), line(305, 75, 302, 75));
  EXPECT_EQ(arc(300, 239, 165, 450, 451), arc(300, 239, 165, 90, 91));
}

TEST_F(DrawTest, OneDegreeArcOfRadiusOne) {
  // At 1 degree the x offset is 32762 / 32767, just under 1, and is cut to 0, so the second point
  // falls on the centre.
  EXPECT_EQ(arc_chain(300, 239, 1, 0, 1), (std::vector<Point>{{301, 239}, {300, 239}}));
  EXPECT_EQ(arc(300, 239, 1, 0, 1), (Pixels{{301, 239}, {300, 239}}));
}

TEST_F(DrawTest, RepeatedRimPointsAreDropped) {
  // Radius 10 moves less than a pixel per degree near 0 degrees.
  const std::vector<Point> chain = arc_chain(300, 239, 10, 0, 360);
  // One point for each degree with both ends would be 361. Only neighbours must differ: the first
  // and the last point are equal, as 0 and 360 are the same angle.
  EXPECT_LT(chain.size(), 361u);
  for (std::size_t i = 1; i < chain.size(); ++i) EXPECT_FALSE(chain[i] == chain[i - 1]) << i;
  EXPECT_EQ(chain.front(), (Point{310, 239}));
  EXPECT_EQ(chain.back(), (Point{310, 239}));
}

TEST_F(DrawTest, DialCircles) {
  for (const int r : {199, 200, 201}) {
    const std::vector<Point> chain = arc_chain(300, 239, r, 0, 360);
    // At these radii one degree is about 3.5 pixels along the rim, so no point repeats its
    // neighbour and none is dropped.
    EXPECT_EQ(chain.size(), 361u) << r;
    EXPECT_EQ(chain.front(), chain.back()) << r;
    for (const Point& p : chain) {
      const int dx = p.x - 300, dy = p.y - 239;
      // Cutting both offsets towards the centre can only shorten them, so a rim point never lies
      // beyond the radius.
      EXPECT_LE(dx * dx + dy * dy, r * r) << r << ": " << p.x << "," << p.y;
    }
    const auto r16 = static_cast<std::int16_t>(r);
    const Pixels circle = drawn([=] { draw_circle(300, 239, r16); });
    EXPECT_EQ(circle, arc(300, 239, r16, 0, 360)) << r;
    EXPECT_TRUE(circle.count({300, 239 - r})) << r;
    EXPECT_FALSE(circle.count({300, 238 - r})) << r;
    EXPECT_TRUE(circle.count({300 + r, 239})) << r;
    EXPECT_FALSE(circle.count({301 + r, 239})) << r;
    // Lines between rim points stay within the square of the radius.
    for (const auto& [x, y] : circle) {
      EXPECT_LE(std::abs(x - 300), r) << r << ": " << x << "," << y;
      EXPECT_LE(std::abs(y - 239), r) << r << ": " << x << "," << y;
    }
  }
  const std::vector<Point> chain = arc_chain(300, 239, 200, 0, 360);
  EXPECT_EQ(std::vector<Point>(chain.begin(), chain.begin() + 5),
            (std::vector<Point>{{500, 239}, {499, 236}, {499, 233}, {499, 229}, {499, 226}}));
  // With no point dropped, the index in the chain is the angle in degrees.
  EXPECT_EQ(chain[90], (Point{300, 39}));
}

TEST_F(DrawTest, FilledCircleLeavesItsTopPointAndLowestRowsOut) {
  set_screen_mode(16);
  fill_circle(260, 185, 30);
  EXPECT_EQ(count(15, 0, 0, 639, 155), 0);
  // The circle's rows would run from 155 to 215. The fill starts at 156 and ends at 213, so the
  // top row and the two lowest ones stay black.
  EXPECT_EQ(count(15, 0, 214, 639, 349), 0);
  EXPECT_EQ(pixel(260, 155), 0);
  // Row 156 from 253 to 266.
  EXPECT_EQ(count(15, 0, 156, 639, 156), 14);
  EXPECT_EQ(count(15, 253, 156, 266, 156), 14);
  for (int y = 178; y <= 191; ++y) {
    EXPECT_EQ(count(15, 0, y, 639, y), 58) << y;
    EXPECT_EQ(count(15, 231, y, 288, y), 58) << y;
  }
  for (int y = 156; y <= 213; ++y) {
    EXPECT_GT(count(15, 0, y, 639, y), 0) << y;
    // Fill colour and black together make up the full 640 pixels, so no third colour appears in
    // the row.
    EXPECT_EQ(count(15, 0, y, 639, y) + count(0, 0, y, 639, y), 640) << y;
  }
  // Each row is one run: no holes inside the disc.
  for (int y = 156; y <= 213; ++y) {
    int left = 0;
    while (pixel(left, y) == 0) ++left;
    int right = 639;
    while (pixel(right, y) == 0) --right;
    EXPECT_EQ(count(15, left, y, right, y), right - left + 1) << y;
  }
}

// At 45 degrees and radius 100 both offsets are 100 * 23170 / 32767 = 70.7, cut to 70, hence the
// point (370, 169).
TEST_F(DrawTest, DegenerateArguments) {
  // The same angle twice, or radius 0: the single point.
  EXPECT_EQ(arc(300, 239, 100, 45, 45), (Pixels{{370, 169}}));
  EXPECT_EQ(drawn([] { draw_circle(300, 239, 0); }), (Pixels{{300, 239}}));
  // A filled circle leaves out its top point, and with radius 0 there is nothing besides it.
  EXPECT_EQ(drawn([] { fill_circle(300, 239, 0); }), Pixels{});
  // A negative radius is the circle mirrored through its centre: the same circle.
  EXPECT_EQ(drawn([] { draw_circle(300, 239, -120); }), drawn([] { draw_circle(300, 239, 120); }));
  EXPECT_EQ(drawn([] { fill_circle(300, 239, -30); }), drawn([] { fill_circle(300, 239, 30); }));
  // Beyond a full turn nothing new is drawn.
  EXPECT_EQ(arc(300, 239, 150, 30, 1000), arc(300, 239, 150, 30, 390));
  // The two angles are 65535 degrees apart, more than 16 bits with a sign can hold, and the
  // drawing still stops after one turn: -32768 + 360 = -32408.
  EXPECT_EQ(arc(300, 239, 150, -32768, 32767), arc(300, 239, 150, -32768, -32408));
  // Starting at 30 degrees instead of 0 passes the same rim points and joins them by the same
  // lines, so the full turn looks the same.
  EXPECT_EQ(arc(300, 239, 150, 30, 390), drawn([] { draw_circle(300, 239, 150); }));
}

TEST_F(DrawTest, FiguresOffTheScreenAreCut) {
  // Entirely off the screen: nothing.
  EXPECT_EQ(drawn([] { draw_line(-32768, -5, 32767, -5); }), Pixels{});
  // Centres and radii at the ends of the 16-bit range: centre and radius added together leave that
  // range, and a sum that wrapped round could bring pixels onto the screen.
  EXPECT_EQ(drawn([] { draw_circle(-32768, -32768, 32767); }), Pixels{});
  EXPECT_EQ(drawn([] { fill_circle(32767, 32767, 32767); }), Pixels{});
  EXPECT_EQ(drawn([] { draw_arc(32767, -32768, 32767, -32768, 32767); }), Pixels{});
  // A rim far outside the screen about a centre on it, also for the most negative
  // radius, whose mirror does not fit 16 bits.
  EXPECT_EQ(drawn([] { draw_circle(320, 240, 32767); }), Pixels{});
  EXPECT_EQ(drawn([] { draw_circle(320, 240, -32768); }), Pixels{});
  EXPECT_EQ(drawn([] { draw_arc(0, 0, -32768, -32768, 32767); }), Pixels{});
  EXPECT_EQ(drawn([] { draw_box(-1000, -1000, 5000, 5000); }), Pixels{});
  // Partly on the screen: the part that lies on it.
  set_screen_mode(16);
  fill_circle(320, 175, 32767);
  EXPECT_EQ(count(15, 0, 0, 639, 349), 640 * 350);
  set_screen_mode(16);
  fill_circle(320, 175, -32768);
  EXPECT_EQ(count(15, 0, 0, 639, 349), 640 * 350);
  // The longest line there is: its part on the screen, the diagonal from the corner.
  Pixels diagonal;
  // The line runs through (0,0) at 45 degrees and leaves the screen at the bottom, after row 479,
  // well before the right edge.
  for (int i = 0; i < 480; ++i) diagonal.insert({i, i});
  EXPECT_EQ(line(-32768, -32768, 32767, 32767), diagonal);
  const Pixels half_line = line(-100, 10, 100, 10);
  // From x 0 to 100, both included; the hundred pixels to the left of the screen are gone.
  EXPECT_EQ(half_line.size(), 101u);
  EXPECT_TRUE(half_line.count({0, 10}) && half_line.count({100, 10}));
  const Pixels corner = drawn([] { draw_circle(0, 0, 50); });
  EXPECT_TRUE(corner.count({50, 0}) && corner.count({0, 50}));
  for (const auto& [x, y] : corner) EXPECT_TRUE(x <= 50 && y <= 50) << x << "," << y;
}

}  // namespace
}  // namespace hv::test

namespace hv::test {
namespace {

// What an arc colours, line by line along its chain: the drawing without the kept runs.
void arc_line_by_line(int x, int y, int r, int a1, int a2, std::uint8_t colour) {
  // The reference for the tests below. It goes through line_in with an explicit colour and not
  // through draw_arc, so nothing kept by draw_arc can affect it. A chain of one point has no line
  // to draw and becomes a single dot.
  const std::vector<Point> p = arc_chain(x, y, r, a1, a2);
  if (p.size() == 1) line_in(p[0].x, p[0].y, p[0].x, p[0].y, colour);
  for (std::size_t i = 1; i < p.size(); ++i) line_in(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y, colour);
}

// A screen with something on it already: stripes of colours across the rim.
void stripes() {
  Framebuffer& fb = machine().fb;
  // The pattern depends on the position alone, so painting it again restores exactly the same
  // background. All 16 colours occur, 4 among them, so an arc in 4 also crosses pixels that
  // already have its colour.
  for (int y = 0; y < fb.height(); ++y)
    for (int x = 0; x < fb.width(); ++x) fb.set(x, y, static_cast<std::uint8_t>((x / 3 + y / 5) % 16));
}

TEST_F(DrawTest, ArcsDrawnAgainAndAgainColourWhatTheirLinesColour) {
  struct Case {
    const char* what;
    std::int16_t x, y, r, a1, a2;
    std::int16_t mode;
  };
  const std::vector<Case> cases = {
      {"the marker's outer arc at a second", 300, 239, 203, 54, 52, 18},
      {"the marker's inner arc at the top", 300, 239, 197, 90, 88, 18},
      {"a strip of the minute hand", 300, 239, 165, -84, -83, 18},
      {"a strip of the hour hand", 300, 239, 130, 13, 17, 18},
      {"the smallest strip of a hand", 300, 239, 1, 45, 46, 18},
      {"an arc partly below the screen", 320, 340, 40, 180, 360, 16},
      {"an arc across the left edge", 2, 100, 30, 90, 270, 18},
      {"an arc too long to be kept", 300, 239, 200, 0, 359, 18},
      {"angles backwards and beyond a turn", 300, 239, 120, 400, 10, 18},
  };
  for (const Case& c : cases) {
    set_screen_mode(c.mode);
    stripes();
    arc_line_by_line(c.x, c.y, c.r, c.a1, c.a2, 4);
    const std::vector<std::uint8_t> want = machine().fb.pixels();
    // Twice over the same picture (the second time from what was kept), then erased
    // and drawn again in another colour.
    for (const int colour : {4, 4, 0, 4}) {
      // The stripes are laid anew before each arc in 4 but not before the one in 0, which thus
      // goes over the arc just drawn. The last pass ends with fresh stripes and one arc in 4, the
      // same picture as the reference.
      if (colour == 4) stripes();
      fore_colour = static_cast<std::uint8_t>(colour);
      draw_arc(c.x, c.y, c.r, c.a1, c.a2);
    }
    EXPECT_EQ(machine().fb.pixels(), want) << c.what;
    // Drawn over itself it changes nothing to show, yet counts as drawing.
    machine().fb.clear_dirty();
    // The dirty area was emptied just above, as the last pass had changed pixels. The arc that
    // follows meets only pixels of its own colour, so the area stays empty while the version still
    // has to rise.
    const std::uint64_t before = machine().fb.version();
    draw_arc(c.x, c.y, c.r, c.a1, c.a2);
    EXPECT_TRUE(machine().fb.dirty().empty()) << c.what;
    EXPECT_GT(machine().fb.version(), before) << c.what;
  }
}

TEST_F(DrawTest, AnArcKeptOnOneScreenIsCutAnewOnAnother) {
  // Kept at 640x480, where its lower part lies on the screen; at 640x350 it does not.
  set_screen_mode(18);
  fore_colour = 4;
  draw_arc(320, 300, 100, 180, 360);
  // Drawn a second time in mode 18, so the arc has been repeated there before the same arguments
  // are used in mode 16.
  const Pixels tall = arc(320, 300, 100, 180, 360);
  const Pixels short_screen = drawn([] { draw_arc(320, 300, 100, 180, 360); }, 16);
  set_screen_mode(16);
  // The colour differs from the 4 used above, which does not matter, as only the places of the
  // pixels are compared. The arc reaches down to about row 400, so on 350 rows its lowest part is
  // cut off.
  arc_line_by_line(320, 300, 100, 180, 360, 15);
  Pixels want;
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x)
      if (pixel(x, y) != 0) want.insert({x, y});
  EXPECT_EQ(short_screen, want);
  EXPECT_GT(tall.size(), short_screen.size());
}

TEST_F(DrawTest, APrintRepeatedOverItsOwnPixelsShowsNothingNewAndOneOverChangedPixelsDrawsThemAgain) {
  set_screen_mode(18);
  fore_colour = 8;
  back_colour = 0;
  // Columns and rows count from 1 and a cell is 8 x 16 pixels, so the label begins at x = 8 * 32 =
  // 256 and y = 16 * 20 = 320. Its 12 characters end before x = 8 * 44.
  print_at(33, 21, "Horavant 1,O");
  const std::vector<std::uint8_t> label = machine().fb.pixels();
  Framebuffer& fb = machine().fb;
  struct Case {
    const char* what;
    std::function<void()> between;  // done after the first print
    std::uint8_t fg;
    bool shows_something;  // the second print changes pixels
  };
  const std::vector<Case> cases = {
      {"nothing between", [] {}, 8, false},
      {"a pixel of a letter changed", [&fb] { fb.set(8 * 32 + 1, 16 * 20 + 5, 4); }, 8, true},
      {"a background pixel changed", [&fb] { fb.set(8 * 33 + 7, 16 * 20, 15); }, 8, true},
      {"a pixel changed and changed back", [&fb] {
         // The old colour is read first and put back last, so the pixels end up as printed
         // although they were written to in between.
         const std::uint8_t was = fb.at(8 * 34, 16 * 20 + 8);
         fb.set(8 * 34, 16 * 20 + 8, 14);
         fb.set(8 * 34, 16 * 20 + 8, was);
       }, 8, false},
      {"the whole screen cleared", [] { clear_screen(); }, 8, true},
      {"another colour", [] {}, 7, true},
      {"drawing elsewhere", [] { draw_arc(300, 239, 201, 40, 38); }, 8, false},
  };
  for (const Case& c : cases) {
    set_screen_mode(18);
    fore_colour = 8;
    print_at(33, 21, "Horavant 1,O");
    c.between();
    // Emptied after the step between the prints, so the dirty area shows what the second print
    // changes and not what that step did.
    fb.clear_dirty();
    fore_colour = c.fg;
    print_at(33, 21, "Horavant 1,O");
    // The saved label was printed in colour 8, so the case with another colour cannot be compared
    // with it.
    if (c.fg == 8) {
      // The label as printed the first time, whatever was in its cells.
      for (int y = 16 * 20; y < 16 * 21; ++y)
        for (int x = 8 * 32; x < 8 * 44; ++x)
          ASSERT_EQ(fb.at(x, y), label[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)]) << c.what;
    }
    // Only what a print changed is shown.
    EXPECT_EQ(!fb.dirty().empty(), c.shows_something) << c.what;
    // The position moves to the start of the next line even when the print changed no pixel. It is
    // the lowest pixel row of text row 22: 16 * 22 - 1 = 351.
    EXPECT_EQ(machine().text_y, 16 * 22 - 1) << c.what;
    EXPECT_EQ(machine().text_x, 0) << c.what;
  }
}

}  // namespace
}  // namespace hv::test
