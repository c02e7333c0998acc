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

// Changes far apart stay apart; changes that overlap or line up are one rectangle;
// past the cap the two whose union wastes least are merged.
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
      {"overlapping fills", [](Framebuffer& fb) { fb.fill(10, 10, 20, 20, 1); fb.fill(15, 15, 30, 25, 2); },
       {Rect{10, 10, 30, 25}}},
      {"a line of pixels, side by side", [](Framebuffer& fb) { for (int x = 0; x < 50; ++x) fb.set(x, 5, 1); },
       {Rect{0, 5, 49, 5}}},
      {"a run down a column", [](Framebuffer& fb) { for (int y = 0; y < 20; ++y) fb.set(7, y, 1); },
       {Rect{7, 0, 7, 19}}},
      // Not one box across it: that would be mostly pixels that did not change.
      {"a short diagonal", [](Framebuffer& fb) { for (int i = 0; i < 3; ++i) fb.set(40 + i, 30 + i, 1); },
       {Rect{40, 30, 40, 30}, Rect{41, 31, 41, 31}, Rect{42, 32, 42, 32}}},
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
