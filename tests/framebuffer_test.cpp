#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

#include "seam/framebuffer.hpp"

namespace hv {
namespace {

// The dirty rectangle holds only pixels whose colour changed, while every write,
// changing or not, still counts as drawing for the machine's idle test.
TEST(Framebuffer, OnlyChangedPixelsAreDirty) {
  struct Case {
    const char* what;
    std::function<void(Framebuffer&)> write;
    std::vector<Rect> dirty;
  };
  const Case cases[] = {
      {"the same colour again", [](Framebuffer& fb) { fb.set(5, 5, 3); }, {}},
      {"another colour", [](Framebuffer& fb) { fb.set(7, 2, 4); }, {Rect{7, 2, 7, 2}}},
      {"xor with nothing", [](Framebuffer& fb) { fb.xor_pixel(5, 5, 0); }, {}},
      {"xor", [](Framebuffer& fb) { fb.xor_pixel(5, 5, 1); }, {Rect{5, 5, 5, 5}}},
      {"a fill of what is there", [](Framebuffer& fb) { fb.fill(0, 0, 19, 9, 0); }, {Rect{4, 4, 6, 6}}},
      {"a fill over part of it", [](Framebuffer& fb) { fb.fill(5, 0, 19, 9, 3); }, {Rect{5, 0, 19, 9}}},
      {"a fill of what is there, clipped", [](Framebuffer& fb) { fb.fill(-5, -5, 30, 30, 0); }, {Rect{4, 4, 6, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Framebuffer fb;
    fb.resize(20, 10);
    fb.fill(4, 4, 6, 6, 3);  // a square of colour 3, with black round it
    fb.set(5, 5, 3);
    fb.clear_dirty();
    const std::uint64_t before = fb.version();
    c.write(fb);
    EXPECT_EQ(std::vector<Rect>(fb.dirty().begin(), fb.dirty().end()), c.dirty);
    EXPECT_GT(fb.version(), before);
  }
}

// Changes far apart stay apart; changes that overlap or line up are one rectangle
// (gathered first in tiles of 8 x 8 pixels); past the cap the two whose union wastes
// least are merged.
TEST(Framebuffer, DirtyRectanglesStayFewAndApart) {
  static_assert(Framebuffer::max_dirty == 8);
  struct Case {
    const char* what;
    std::function<void(Framebuffer&)> write;
    std::vector<Rect> dirty;
  };
  const Case cases[] = {
      {"two far writes", [](Framebuffer& fb) { fb.set(10, 10, 1); fb.set(90, 50, 1); },
       {Rect{10, 10, 10, 10}, Rect{90, 50, 90, 50}}},
      {"overlapping fills in a tile", [](Framebuffer& fb) { fb.fill(16, 16, 20, 20, 1); fb.fill(18, 18, 23, 22, 2); },
       {Rect{16, 16, 23, 22}}},
      // One box would add the corners that did not change.
      {"overlapping fills over two tiles", [](Framebuffer& fb) { fb.fill(16, 16, 23, 23, 1); fb.fill(20, 20, 31, 23, 2); },
       {Rect{16, 16, 23, 23}, Rect{24, 20, 31, 23}}},
      {"fills across tiles, side by side", [](Framebuffer& fb) { fb.fill(4, 16, 13, 23, 1); fb.fill(14, 16, 27, 23, 2); },
       {Rect{4, 16, 27, 23}}},
      {"a line of pixels, side by side", [](Framebuffer& fb) { for (int x = 0; x < 50; ++x) fb.set(x, 5, 1); },
       {Rect{0, 5, 49, 5}}},
      {"a run down a column", [](Framebuffer& fb) { for (int y = 0; y < 20; ++y) fb.set(7, y, 1); },
       {Rect{7, 0, 7, 19}}},
      // Not one box across it, which would be mostly pixels that did not change: a box
      // for each tile of 8 x 8 pixels that it crosses.
      {"a diagonal", [](Framebuffer& fb) { for (int i = 0; i < 20; ++i) fb.set(38 + i, 30 + i, 1); },
       {Rect{38, 30, 39, 31}, Rect{40, 32, 47, 39}, Rect{48, 40, 55, 47}, Rect{56, 48, 57, 49}}},
      {"a write that joins two", [](Framebuffer& fb) { fb.set(10, 10, 1); fb.set(12, 10, 1); fb.set(11, 10, 1); },
       {Rect{10, 10, 12, 10}}},
      {"a fill over two", [](Framebuffer& fb) { fb.set(10, 10, 1); fb.set(20, 10, 1); fb.set(90, 50, 1);
                                                fb.fill(5, 5, 25, 15, 2); },
       {Rect{5, 5, 25, 15}, Rect{90, 50, 90, 50}}},
      // (The table is written for a cap of eight.)
      // Eight along the top row, 12 apart; a ninth beside the last, a step down: those
      // two make one (adding 2 pixels, where any other pair would add 11 or more).
      {"past the cap: the pair that wastes least merges",
       [](Framebuffer& fb) {
         for (int i = 0; i < 8; ++i) fb.set(12 * i, 0, 1);
         fb.set(85, 1, 1);
       },
       {Rect{0, 0, 0, 0}, Rect{12, 0, 12, 0}, Rect{24, 0, 24, 0}, Rect{36, 0, 36, 0}, Rect{48, 0, 48, 0},
        Rect{60, 0, 60, 0}, Rect{72, 0, 72, 0}, Rect{84, 0, 85, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Framebuffer fb;
    fb.resize(100, 60);
    fb.clear_dirty();
    c.write(fb);
    std::vector<Rect> got(fb.dirty().begin(), fb.dirty().end());
    std::sort(got.begin(), got.end(), [](const Rect& a, const Rect& b) { return std::tie(a.y0, a.x0) < std::tie(b.y0, b.x0); });
    std::vector<Rect> want = c.dirty;
    std::sort(want.begin(), want.end(), [](const Rect& a, const Rect& b) { return std::tie(a.y0, a.x0) < std::tie(b.y0, b.x0); });
    EXPECT_EQ(got, want);
  }
}

// Scattered writes: never more than the cap, and every changed pixel is inside one
// of the rectangles.
TEST(Framebuffer, DirtyRectanglesCoverEveryChange) {
  Framebuffer fb;
  fb.resize(200, 100);
  fb.clear_dirty();
  std::vector<Point> changed;
  unsigned seed = 7;
  for (int i = 0; i < 300; ++i) {
    seed = seed * 1103515245u + 12345u;
    const Point p{static_cast<int>(seed >> 8) % 200, static_cast<int>(seed >> 20) % 100};
    fb.set(p.x, p.y, static_cast<std::uint8_t>(1 + i % 15));
    changed.push_back(p);
    ASSERT_LE(fb.dirty().size(), Framebuffer::max_dirty);
    for (std::size_t a = 0; a < fb.dirty().size(); ++a) {
      for (std::size_t b = a + 1; b < fb.dirty().size(); ++b) {
        const Rect& r = fb.dirty()[a];
        const Rect& s = fb.dirty()[b];
        EXPECT_FALSE(r.x0 <= s.x1 && s.x0 <= r.x1 && r.y0 <= s.y1 && s.y0 <= r.y1) << "overlap after write " << i;
      }
    }
  }
  for (const Point& p : changed) {
    const auto d = fb.dirty();
    EXPECT_TRUE(std::any_of(d.begin(), d.end(), [p](const Rect& r) { return r.contains(p); })) << p.x << "," << p.y;
  }
}

}  // namespace
}  // namespace hv

namespace hv {
namespace {

// A glyph written at once leaves the same pixels, the same changes and a grown
// count of writes as the same glyph written pixel by pixel, on the screen or past
// its edges.
TEST(Framebuffer, GlyphIsWrittenAsPixelByPixel) {
  const std::uint8_t rows[] = {0x00, 0x18, 0x3c, 0x66, 0xff, 0x81, 0x7e, 0x01};
  struct Case {
    const char* what;
    int x, top;
  };
  const Case cases[] = {{"inside", 16, 8}, {"unaligned", 13, 5}, {"past the right edge", 36, 2},
                        {"past the left edge", -3, 2}, {"past the bottom", 8, 27}, {"above the top", 8, -4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Framebuffer want, got;
    for (Framebuffer* fb : {&want, &got}) {
      fb->resize(40, 30);
      fb->fill(0, 0, 39, 29, 1);
      fb->fill(10, 0, 25, 29, 4);  // the glyph's background colour under part of it
      fb->clear_dirty();
    }
    for (int r = 0; r < 8; ++r) {
      for (int b = 0; b < 8; ++b) want.set(c.x + b, c.top + r, (rows[r] & (0x80 >> b)) ? 14 : 4);
    }
    const std::vector<std::uint8_t> old = got.pixels();
    const std::uint64_t before = got.version();
    got.put_glyph(c.x, c.top, rows, 14, 4);
    EXPECT_EQ(got.pixels(), want.pixels());
    // Every changed pixel is dirty; nothing outside the glyph is.
    const auto d = got.dirty();
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        const bool covered = std::any_of(d.begin(), d.end(), [&](const Rect& r) { return r.contains(Point{x, y}); });
        const bool changed = old[static_cast<std::size_t>(y * 40 + x)] != got.at(x, y);
        const bool in_glyph = x >= c.x && x < c.x + 8 && y >= c.top && y < c.top + 8;
        EXPECT_TRUE(covered || !changed) << x << "," << y;
        EXPECT_FALSE(covered && !in_glyph) << x << "," << y;
      }
    }
    EXPECT_GT(got.version(), before);
    // The same glyph again changes nothing.
    got.clear_dirty();
    got.put_glyph(c.x, c.top, rows, 14, 4);
    EXPECT_TRUE(got.dirty().empty());
  }
}

}  // namespace
}  // namespace hv

namespace hv {
namespace {

// Runs put at once leave the same pixels, the same dirty rectangles (in the same
// order) and the same answers to changed_since as set() on each of their pixels.
TEST(Framebuffer, RunsChangeWhatSetChanges) {
  using Run = Framebuffer::Run;
  struct Case {
    const char* what;
    std::vector<Run> runs;
  };
  const Case cases[] = {
      {"inside one tile", {{9, 13, 4}}},
      {"across three tiles", {{6, 22, 9}}},
      {"over pixels already in the colour, here and there", {{0, 39, 17}}},
      {"all of it in the colour already", {{24, 27, 2}}},
      {"rows of one tile and of others", {{10, 12, 8}, {10, 15, 9}, {30, 47, 9}, {3, 3, 15}}},
      {"one pixel, then to the last column", {{16, 16, 20}, {41, 63, 21}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Framebuffer want, got;
    std::uint64_t stamp = 0;
    for (Framebuffer* fb : {&want, &got}) {
      fb->resize(64, 24);
      // Columns of the colour every five pixels, and a block of it.
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 64; x += 5) fb->set(x, y, 6);
      fb->fill(24, 0, 27, 3, 6);
      fb->clear_dirty();
      stamp = fb->change_stamp();
    }
    std::uint64_t writes = 0;
    for (const Run& r : c.runs) {
      for (int x = r.x0; x <= r.x1; ++x) want.set(x, r.y, 6);
      writes += static_cast<std::uint64_t>(r.x1 - r.x0 + 1);
    }
    const std::uint64_t before = got.version();
    got.put_runs(c.runs, 6, writes);
    EXPECT_EQ(got.pixels(), want.pixels());
    EXPECT_EQ(std::vector<Rect>(got.dirty().begin(), got.dirty().end()),
              std::vector<Rect>(want.dirty().begin(), want.dirty().end()));
    EXPECT_EQ(got.version(), before + writes);
    for (int ty = 0; ty < 3; ++ty) {
      for (int tx = 0; tx < 8; ++tx) {
        const Rect tile{tx * 8, ty * 8, tx * 8 + 7, ty * 8 + 7};
        EXPECT_EQ(got.changed_since(tile, stamp), want.changed_since(tile, stamp)) << tx << "," << ty;
      }
    }
  }
}

}  // namespace
}  // namespace hv
