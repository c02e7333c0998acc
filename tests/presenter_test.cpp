#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/presenter.hpp"

namespace hv::test {
namespace {

// A canvas that holds its pixels and notes each showing's rectangles.
class NotingCanvas : public Canvas {
 public:
  NotingCanvas(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w * h)) {}
  bool fresh(Fresh& f) override {
    f.width = f.shown_w = w_;
    f.height = f.shown_h = h_;
    for (std::size_t i = 0; i < f.colours.size(); ++i) f.colours[i] = static_cast<std::uint32_t>(i + 1);
    return true;
  }
  std::uint32_t* pixels(std::size_t& pitch) override {
    pitch = static_cast<std::size_t>(w_);
    return px_.data();
  }
  void show(std::span<const Rect> rects) override { shown.emplace_back(rects.begin(), rects.end()); }
  void show_pointer(bool) override {}
  std::vector<std::vector<Rect>> shown;

 private:
  int w_, h_;
  std::vector<std::uint32_t> px_;
};

// Rectangles that overlap or touch in the window, even where the screen's changes
// were kept apart, go as one; those apart stay apart.
TEST(Presenter, RectanglesThatTouchInTheWindowAreShownAsOne) {
  struct Case {
    const char* what;
    int win_w, win_h;
    std::vector<Point> changed;  // screen pixels
    std::vector<Rect> want;
  };
  const std::vector<Case> cases = {
      {"corners touching across tiles", 640, 480, {{7, 7}, {8, 8}}, {{7, 7, 8, 8}}},
      {"side by side in other rows", 640, 480, {{7, 3}, {8, 4}, {8, 5}}, {{7, 3, 8, 5}}},
      {"a pixel apart", 640, 480, {{7, 7}, {9, 9}}, {{7, 7, 7, 7}, {9, 9, 9, 9}}},
      {"a chain, each touching the next", 640, 480, {{7, 7}, {8, 8}, {15, 8}, {16, 9}}, {{7, 7, 16, 9}}},
      {"apart on the screen, touching when scaled", 1000, 750, {{7, 7}, {9, 9}}, {}},
  };
  for (const Case& c : cases) {
    NotingCanvas canvas(c.win_w, c.win_h);
    Presenter presenter(canvas);
    Framebuffer fb;
    fb.resize(640, 480);
    presenter.present(fb, false);  // the whole picture, once
    fb.clear_dirty();
    canvas.shown.clear();
    for (const Point p : c.changed) fb.set(p.x, p.y, 4);
    presenter.present(fb, false);
    ASSERT_EQ(canvas.shown.size(), 1u) << c.what;
    const std::vector<Rect>& got = canvas.shown[0];
    // No two of them touch, and together they cover every changed pixel's window rectangle.
    for (std::size_t i = 0; i < got.size(); ++i)
      for (std::size_t j = i + 1; j < got.size(); ++j) {
        const Rect& a = got[i];
        const Rect& b = got[j];
        EXPECT_FALSE(a.x0 <= b.x1 + 1 && b.x0 <= a.x1 + 1 && a.y0 <= b.y1 + 1 && b.y0 <= a.y1 + 1) << c.what;
      }
    if (!c.want.empty()) {
      std::vector<Rect> want = c.want, have = got;
      const auto order = [](const Rect& a, const Rect& b) { return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0; };
      std::sort(want.begin(), want.end(), order);
      std::sort(have.begin(), have.end(), order);
      EXPECT_EQ(have, want) << c.what;
    } else {
      EXPECT_EQ(got.size(), 1u) << c.what;
    }
  }
}

// A canvas that says its pixels are not black (they hold what they held) gets the
// same picture as one that blackened them itself: the bars beside the picture go
// black, whatever the window's shape.
TEST(Presenter, ACanvasNotBlackenedGetsTheSamePictureAsABlackOne) {
  class Canvas2 : public NotingCanvas {
   public:
    Canvas2(int w, int h, bool black) : NotingCanvas(w, h), black_(black) {}
    bool fresh(Fresh& f) override {
      NotingCanvas::fresh(f);
      std::size_t pitch = 0;
      std::uint32_t* px = pixels(pitch);
      std::fill_n(px, pitch * static_cast<std::size_t>(f.height), black_ ? f.colours[0] : 0xDEADBEEFu);
      f.black = black_;
      return true;
    }

   private:
    bool black_;
  };
  struct Case {
    const char* what;
    int w, h;
  };
  const std::vector<Case> cases = {
      {"4:3, no bars", 1280, 960}, {"wide: bars left and right", 1000, 480}, {"tall: bars above and below", 640, 900},
      {"a bar of one pixel", 641, 480},  {"one pixel", 1, 1},
  };
  for (const Case& c : cases) {
    Framebuffer fb;
    fb.resize(640, 350);
    for (int x = 0; x < 640; ++x) fb.set(x, x % 350, static_cast<std::uint8_t>(1 + x % 15));
    Canvas2 black(c.w, c.h, true), junk(c.w, c.h, false);
    Presenter a(black), b(junk);
    a.present(fb, false);
    b.present(fb, false);
    std::size_t pitch = 0;
    const std::uint32_t* pa = black.pixels(pitch);
    const std::uint32_t* pb = junk.pixels(pitch);
    const std::size_t n = pitch * static_cast<std::size_t>(c.h);
    EXPECT_TRUE(std::equal(pa, pa + n, pb)) << c.what;
    EXPECT_EQ(std::count(pb, pb + n, 0xDEADBEEFu), 0) << c.what;
  }
}

}  // namespace
}  // namespace hv::test
