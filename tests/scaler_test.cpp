#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>

#include "host/scaler.hpp"

namespace hv::test {
namespace {

// Packs each colour as 0xFFRRGGBB, the format the window buffers are compared in. Colour 4, which
// is (170, 0, 0), becomes 0xFFAA0000.
std::array<std::uint32_t, 16> packed_palette() {
  std::array<std::uint32_t, 16> c{};
  for (std::size_t i = 0; i < 16; ++i) {
    const Rgb& p = palette()[i];
    c[i] = 0xFF000000u | static_cast<std::uint32_t>(p.r) << 16 | static_cast<std::uint32_t>(p.g) << 8 | p.b;
  }
  return c;
}

// A window's pixels row by row with no padding, so its width is also the stride handed to draw.
// The default fill has 0x12 in its top byte where packed colours have 0xFF, so a pixel that was
// not drawn cannot pass for a palette colour.
struct Window {
  int w, h;
  std::vector<std::uint32_t> px;
  Window(int width, int height, std::uint32_t fill = 0x12345678u)
      : w(width), h(height), px(static_cast<std::size_t>(width * height), fill) {}
  std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y * w + x)]; }
};

// The remainder by 16 keeps every byte a valid index into the 16 colours. The same seed gives the
// same screen on every run.
std::vector<std::uint8_t> random_screen(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> s(static_cast<std::size_t>(w * h));
  std::generate(s.begin(), s.end(), [&rng] { return static_cast<std::uint8_t>(rng() % 16); });
  return s;
}

// Redraws the whole screen. The scaler must already be configured for the same sw and sh, and the
// last column and row are sw - 1 and sh - 1 because the corners are inclusive.
void draw_all(const Scaler& sc, const std::vector<std::uint8_t>& screen, int sw, int sh, Window& win) {
  sc.draw(screen.data(), packed_palette(), win.px.data(), static_cast<std::size_t>(win.w),
          sc.window_rect(Rect{0, 0, sw - 1, sh - 1}));
}

TEST(Scaler, WholeMultipleIsPlainPixelCopies) {
  const auto screen = random_screen(640, 480, 1);
  Scaler sc;
  sc.configure(640, 480, place_picture(1280, 960, 640, 480));
  Window win(1280, 960);
  draw_all(sc, screen, 640, 480, win);
  const auto pal = packed_palette();
  // At exactly twice the size, each screen pixel covers a 2 x 2 block: window pixel 5, 3 must show
  // screen pixel 2, 1 unblended.
  for (int y = 0; y < 960; ++y)
    for (int x = 0; x < 1280; ++x)
      ASSERT_EQ(win.at(x, y), pal[screen[static_cast<std::size_t>((y / 2) * 640 + x / 2)]]) << x << "," << y;
}

TEST(Scaler, StretchedModeKeepsColumnsSharpAndBlendsOnlyAtRowEdges) {
  // Rows 0..174 red, 175..349 yellow: every window column is the same, and each
  // passes from red to yellow through a narrow blend of the two.
  std::vector<std::uint8_t> screen(640 * 350, 4);
  std::fill(screen.begin() + 640 * 175, screen.end(), std::uint8_t{14});
  Scaler sc;
  // The width doubles exactly, but the height grows by 960 / 350, about 2.74, so only the vertical
  // direction needs blending.
  sc.configure(640, 350, place_picture(1280, 960, 640, 350));
  Window win(1280, 960);
  draw_all(sc, screen, 640, 350, win);
  const auto pal = packed_palette();
  int blended_rows = 0;
  for (int y = 0; y < 960; ++y) {
    const std::uint32_t c = win.at(0, y);
    for (int x = 1; x < 1280; ++x) ASSERT_EQ(win.at(x, y), c) << x << "," << y;
    // A row in either pure colour is not blended; anything else must lie between the two.
    if (c != pal[4] && c != pal[14]) {
      ++blended_rows;
      // Between red (170, 0, 0) and yellow (255, 255, 85) in every channel.
      EXPECT_GT(c >> 16 & 0xFF, 170u);
      EXPECT_GT(c >> 8 & 0xFF, 0u);
      EXPECT_LT(c >> 8 & 0xFF, 255u);
      EXPECT_LT(c & 0xFF, 85u);
    }
    // The colour edge at screen row 175 lands at 175 * 960 / 350 = 480. Ten window rows on either
    // side are left open for the blend, and beyond them the colours must be exact.
    if (y < 470) {
      EXPECT_EQ(c, pal[4]) << y;
    }
    if (y > 490) {
      EXPECT_EQ(c, pal[14]) << y;
    }
  }
  // The smooth step enlarges 700 rows to 960, by less than 2: at most two blended rows.
  EXPECT_GE(blended_rows, 1);
  EXPECT_LE(blended_rows, 2);
}

TEST(Scaler, UniformAreasStayExactAtAnySize) {
  // Blending a colour with itself must give it back exactly, so a rounding loss in the weights
  // would show here. The sizes include one smaller than the screen, 333 x 250.
  std::vector<std::uint8_t> screen(640 * 350, 8);
  for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{1000, 600}, std::pair{700, 500}, std::pair{333, 250}}) {
    Scaler sc;
    const Placement p = place_picture(w, h, 640, 350);
    sc.configure(640, 350, p);
    Window win(w, h);
    draw_all(sc, screen, 640, 350, win);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool inside = p.area.contains(Point{x, y});
        // The bars are not the scaler's: it leaves them alone.
        ASSERT_EQ(win.at(x, y), inside ? packed_palette()[8] : 0x12345678u) << w << "x" << h << " " << x << "," << y;
      }
  }
}

TEST(Scaler, ChangedScreenPixelsOnlyChangeWindowPixelsInsideTheirRectangle) {
  struct Case {
    int win_w, win_h, screen_h;
    Rect change;
  };
  const Case cases[] = {
      {1280, 960, 350, {100, 100, 100, 100}}, {1280, 960, 480, {0, 0, 3, 3}},
      {1920, 1080, 350, {639, 349, 639, 349}}, {1000, 600, 480, {200, 17, 420, 18}},
      {700, 500, 350, {1, 300, 638, 310}},     {333, 250, 480, {320, 0, 320, 479}},
      {3840, 2160, 480, {497, 230, 503, 247}},  {2560, 1920, 480, {299, 36, 301, 45}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.win_w << "x" << c.win_h << " mode " << c.screen_h);
    auto screen = random_screen(640, c.screen_h, 7);
    Scaler sc;
    sc.configure(640, c.screen_h, place_picture(c.win_w, c.win_h, 640, c.screen_h));
    Window before(c.win_w, c.win_h), after(c.win_w, c.win_h);
    draw_all(sc, screen, 640, c.screen_h, before);
    for (int y = c.change.y0; y <= c.change.y1; ++y)
      for (int x = c.change.x0; x <= c.change.x1; ++x) {
        auto& p = screen[static_cast<std::size_t>(y * 640 + x)];
        p = static_cast<std::uint8_t>((p + 5) % 16);
      }
    draw_all(sc, screen, 640, c.screen_h, after);
    const Rect r = sc.window_rect(c.change);
    ASSERT_FALSE(r.empty());
    int changed = 0;
    for (int y = 0; y < c.win_h; ++y)
      for (int x = 0; x < c.win_w; ++x) {
        if (before.at(x, y) == after.at(x, y)) continue;
        ++changed;
        ASSERT_TRUE(x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1) << x << "," << y;
      }
    EXPECT_GT(changed, 0);
    // Redrawing only the rectangle brings the old picture up to date.
    sc.draw(screen.data(), packed_palette(), before.px.data(), static_cast<std::size_t>(c.win_w), r);
    EXPECT_EQ(before.px, after.px);
  }
}

}  // namespace
}  // namespace hv::test

namespace hv::test {
namespace {

// The picture drawn whole (screen rows blended across once and kept, rows of the same
// taps copied) is the picture drawn one window pixel at a time, at sizes of every kind.
TEST(Scaler, WholePictureIsThePictureDrawnPixelByPixel) {
  struct Case {
    int win_w, win_h, screen_h;
  };
  const Case cases[] = {{700, 500, 480}, {1000, 750, 480}, {333, 250, 480}, {1280, 700, 480},
                        {900, 690, 350}, {641, 481, 480}, {1300, 975, 350}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.win_w << "x" << c.win_h << " mode " << c.screen_h);
    const auto screen = random_screen(640, c.screen_h, 11);
    Scaler sc;
    sc.configure(640, c.screen_h, place_picture(c.win_w, c.win_h, 640, c.screen_h));
    Window whole(c.win_w, c.win_h), single(c.win_w, c.win_h);
    draw_all(sc, screen, 640, c.screen_h, whole);
    const Rect a = sc.placement().area;
    for (int y = a.y0; y <= a.y1; ++y)
      for (int x = a.x0; x <= a.x1; ++x)
        sc.draw(screen.data(), packed_palette(), single.px.data(), static_cast<std::size_t>(c.win_w), Rect{x, y, x, y});
    ASSERT_EQ(whole.px, single.px);
  }
}

}  // namespace
}  // namespace hv::test

namespace hv::test {
namespace {

// The scaler's blend written out plainly, one window pixel at a time: each output
// column and row samples the whole-number enlargement at its centre and blends the
// two screen pixels it falls between, across first, then down.
struct PlainScaler {
  struct Tap {
    int s0, s1;
    std::uint32_t w;
  };
  static std::vector<Tap> taps(int screen_n, int step, int out_n) {
    std::vector<Tap> t;
    const long long big = static_cast<long long>(screen_n) * step, den = 2LL * out_n;
    for (int o = 0; o < out_n; ++o) {
      const long long u = (2LL * o + 1) * big - out_n;
      const long long i0 = u > 0 ? u / den : 0, rem = u > 0 ? u % den : 0;
      const long long i1 = std::min(i0 + 1, big - 1);
      const int s0 = static_cast<int>(i0 / step), s1 = static_cast<int>(i1 / step);
      const auto w = s0 == s1 ? 0u : static_cast<std::uint32_t>(rem * 256 / den);
      t.push_back(w == 0 ? Tap{s0, s0, 0} : Tap{s0, s1, w});  // a weight of 0 depends on s0 alone
    }
    return t;
  }
  static std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    std::uint32_t c = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const std::uint32_t x = a >> shift & 0xFF, y = b >> shift & 0xFF;
      c |= ((x * (256 - w) + y * w) >> 8) << shift;
    }
    return c;
  }
  PlainScaler(int sw, int sh, const Placement& p)
      : place(p), cols(taps(sw, p.step_x, p.area.width())), rows(taps(sh, p.step_y, p.area.height())), w(sw) {}
  std::uint32_t at(const std::vector<std::uint8_t>& screen, int x, int y) const {
    const Tap& tx = cols[static_cast<std::size_t>(x - place.area.x0)];
    const Tap& ty = rows[static_cast<std::size_t>(y - place.area.y0)];
    const auto across = [&](int s) {
      return blend(pal[screen[static_cast<std::size_t>(s * w + tx.s0)]], pal[screen[static_cast<std::size_t>(s * w + tx.s1)]], tx.w);
    };
    return blend(across(ty.s0), across(ty.s1), ty.w);
  }
  // The window pixels whose taps touch the screen rectangle.
  Rect reach(const Rect& r) const {
    const auto touching = [](const std::vector<Tap>& t, int a, int b, int& first, int& last) {
      first = -1;
      for (int o = 0; o < static_cast<int>(t.size()); ++o) {
        if (t[static_cast<std::size_t>(o)].s1 < a || t[static_cast<std::size_t>(o)].s0 > b) continue;
        if (first < 0) first = o;
        last = o;
      }
      return first >= 0;
    };
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (r.empty() || !touching(cols, r.x0, r.x1, x0, x1) || !touching(rows, r.y0, r.y1, y0, y1)) return Rect{};
    return Rect{place.area.x0 + x0, place.area.y0 + y0, place.area.x0 + x1, place.area.y0 + y1};
  }
  Placement place;
  std::vector<Tap> cols, rows;
  int w;
  std::array<std::uint32_t, 16> pal = packed_palette();
};

// Every rectangle, at every kind of size (whole multiples, 4.5x full screen, just over
// 1x, stretched modes), comes out as the plain blend gives it, byte for byte, drawn
// into the window or into a band of its own; and the window rectangle of a screen
// rectangle is exactly the window pixels that depend on it.
TEST(Scaler, RectanglesAreThePlainBlendAtEverySize) {
  struct Case {
    int win_w, win_h, screen_h;
  };
  const Case cases[] = {{640, 480, 480},  {1280, 960, 480},  {3840, 2160, 480}, {1920, 1080, 480}, {1440, 1080, 480},
                        {2560, 1440, 480}, {700, 500, 480},  {1300, 975, 350},  {3840, 2160, 350}, {333, 250, 480}};
  const Rect rects[] = {{0, 0, 639, 479}, {300, 200, 300, 200}, {297, 31, 318, 52}, {0, 470, 639, 479},
                        {631, 0, 639, 349}, {101, 77, 140, 80}, {5, 5, 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.win_w << "x" << c.win_h << " mode " << c.screen_h);
    const auto screen = random_screen(640, c.screen_h, 23);
    // Large areas of one colour as well, where runs and rows agree.
    auto blocky = screen;
    for (std::size_t i = 0; i < blocky.size(); ++i) blocky[i] = static_cast<std::uint8_t>((i % 640) / 37 % 3 + (i / 640) / 29 % 2);
    const Placement p = place_picture(c.win_w, c.win_h, 640, c.screen_h);
    Scaler sc;
    sc.configure(640, c.screen_h, p);
    const PlainScaler plain(640, c.screen_h, p);
    for (const std::vector<std::uint8_t>* pic : {&screen, &std::as_const(blocky)}) {
      for (Rect r : rects) {
        r.y1 = std::min(r.y1, c.screen_h - 1);
        const Rect w = sc.window_rect(r);
        ASSERT_EQ(w, plain.reach(r)) << r.x0 << "," << r.y0 << " " << r.x1 << "," << r.y1;
        if (w.empty()) continue;
        // Into a part of the window with a margin round the rectangle, and into a band of its size.
        const Rect part{std::max(w.x0 - 2, 0), std::max(w.y0 - 2, 0), std::min(w.x1 + 2, c.win_w - 1),
                        std::min(w.y1 + 2, c.win_h - 1)};
        Window win(part.width(), part.height());
        sc.draw(pic->data(), packed_palette(), win.px.data(), static_cast<std::size_t>(win.w), w, {part.x0, part.y0});
        Window band(w.width(), w.height());
        sc.draw(pic->data(), packed_palette(), band.px.data(), static_cast<std::size_t>(band.w), w, {w.x0, w.y0});
        for (int y = part.y0; y <= part.y1; ++y)
          for (int x = part.x0; x <= part.x1; ++x) {
            if (!w.contains(Point{x, y})) {
              ASSERT_EQ(win.at(x - part.x0, y - part.y0), 0x12345678u) << x << "," << y;
              continue;
            }
            const std::uint32_t want = plain.at(*pic, x, y);
            ASSERT_EQ(win.at(x - part.x0, y - part.y0), want) << x << "," << y;
            ASSERT_EQ(band.at(x - w.x0, y - w.y0), want) << x << "," << y;
          }
      }
    }
  }
}

}  // namespace
}  // namespace hv::test
