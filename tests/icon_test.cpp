// The program's icons: the title screen's small clock at each size, as PNGs and the
// largest as linked pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "frame/window_icon.hpp"
#include "host/png.hpp"
#include "png_read.hpp"
#include "sim_fixture.hpp"
#include "temp_dir.hpp"
#include "title/title_screen.hpp"

namespace hv::test {
namespace {

constexpr int icon_left = 228, icon_top = 153;  // the 64-pixel icon's place on the title screen
constexpr int title_icon_size = 64;
constexpr std::array icon_sizes{16, 24, 32, 48, 64, 128, 256};
// The page's manifest's; 512 is the 256 icon with each pixel doubled.
constexpr std::array page_icon_sizes{192, 512};

std::string icon_path(int size) { return std::string(HV_ICON_DIR) + "/horavant-" + std::to_string(size) + ".png"; }

TEST(IconTest, WindowPixelsAreTheLargestInstalledPng) {
  const DecodedPng png = read_png(icon_path(window_icon_size), PNG_FORMAT_RGBA);
  ASSERT_TRUE(png.ok) << icon_path(window_icon_size);
  ASSERT_EQ(window_icon_size, icon_sizes.back());
  ASSERT_EQ(png.width, window_icon_size);
  ASSERT_EQ(png.height, window_icon_size);
  EXPECT_EQ(std::memcmp(png.pixels.data(), window_icon_rgba, sizeof window_icon_rgba), 0);
}

// Below 32 pixels the title's dark grey hands would vanish on the red face; there
// they are white.
constexpr int smallest_title_drawing = 32;
Rgb hands_colour(int size) { return palette()[size < smallest_title_drawing ? 15 : 8]; }

// Perceived brightness, 0 to 255.
double luma(const Rgb& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

// Each size is drawn for itself: only two colours, the title's red and its hands'
// colour, each pixel fully opaque or clear (a scaled picture would blend them), a
// clear margin all round, the face filling most of the square and the hands on it
// near the centre.
TEST(IconTest, EverySizeIsDrawnInTheTitlesColoursWithAClearMargin) {
  const Rgb red = palette()[4];
  std::vector<int> sizes(icon_sizes.begin(), icon_sizes.end());
  sizes.insert(sizes.end(), page_icon_sizes.begin(), page_icon_sizes.end());
  for (const int size : sizes) {
    SCOPED_TRACE(::testing::Message() << size << " pixels");
    const Rgb grey = hands_colour(size);
    const DecodedPng png = read_png(icon_path(size), PNG_FORMAT_RGBA);
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, size);
    ASSERT_EQ(png.height, size);
    int reds = 0, greys = 0, odd = 0, on_edge = 0;
    int left = size, right = -1, top = size, bottom = -1;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const std::uint8_t* p = &png.pixels[static_cast<std::size_t>(4 * (y * size + x))];
        const bool edge = x == 0 || y == 0 || x == size - 1 || y == size - 1;
        if (p[3] == 0) continue;
        on_edge += edge ? 1 : 0;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        if (p[3] == 255 && p[0] == red.r && p[1] == red.g && p[2] == red.b) {
          ++reds;
        } else if (p[3] == 255 && p[0] == grey.r && p[1] == grey.g && p[2] == grey.b) {
          ++greys;
        } else {
          ++odd;
        }
      }
    }
    EXPECT_EQ(odd, 0);
    EXPECT_EQ(on_edge, 0);
    // The face fills the square but for the margin; the 640 x 350 screen's pixels
    // make it a little lower than wide, as on the title screen.
    EXPECT_GT(right - left + 1, size * 3 / 4);
    EXPECT_GT(bottom - top + 1, size * 3 / 4);
    EXPECT_GT(greys, size / 2);
    EXPECT_LT(greys, (reds + greys) / (size < smallest_title_drawing ? 4 : 8));
    // The hands meet at the centre.
    const std::uint8_t* centre = &png.pixels[static_cast<std::size_t>(4 * (size / 2 * size + size / 2))];
    EXPECT_EQ((std::array{centre[0], centre[1], centre[2], centre[3]}),
              (std::array<std::uint8_t, 4>{grey.r, grey.g, grey.b, 255}));
  }
}

// At 16 and 24 pixels the hands stand out from the face as clearly as on the title
// screen at its size: bright against the dark red, and at least two pixels wide
// along their length.
TEST(IconTest, TheSmallSizesShowTheirHands) {
  const Rgb red = palette()[4];
  for (const int size : {16, 24}) {
    SCOPED_TRACE(::testing::Message() << size << " pixels");
    const DecodedPng png = read_png(icon_path(size), PNG_FORMAT_RGBA);
    ASSERT_TRUE(png.ok);
    const auto at = [&](int x, int y) {
      const std::uint8_t* p = &png.pixels[static_cast<std::size_t>(4 * (y * size + x))];
      return Rgb{p[0], p[1], p[2]};
    };
    const auto is_face = [&](int x, int y) {
      const Rgb c = at(x, y);
      return c.r == red.r && c.g == red.g && c.b == red.b;
    };
    // The minute hand, straight up from the centre: every row of it two pixels wide
    // and brighter than the face by far.
    int rows = 0;
    for (int y = size / 2 - 1; y > size / 4; --y) {
      int bright = 0;
      for (int x = size / 2 - 2; x <= size / 2 + 2; ++x) {
        if (!is_face(x, y) && luma(at(x, y)) - luma(red) > 120) ++bright;
      }
      EXPECT_GE(bright, 2) << "row " << y;
      ++rows;
    }
    EXPECT_GT(rows, 0);
  }
}

class IconPictureTest : public SimTest {};

// The 64-pixel icon is the title screen's clock without its grey background: red
// where the title's disc is red, its dark grey hands opaque on it, transparent all round.
TEST_F(IconPictureTest, SixtyFourPixelsAreTheTitleScreensClock) {
  const DecodedPng png = read_png(icon_path(title_icon_size), PNG_FORMAT_RGBA);
  ASSERT_TRUE(png.ok) << icon_path(title_icon_size);
  ASSERT_EQ(png.width, title_icon_size);
  const auto icon = [&](int x, int y) { return &png.pixels[static_cast<std::size_t>(4 * (y * title_icon_size + x))]; };
  set_screen_mode(mode_350);
  fore_colour = 8;
  fill_box(0, 0, 639, 349);
  draw_title_picture();
  int red = 0, hands = 0, clear = 0;
  for (int y = 0; y < title_icon_size; ++y) {
    for (int x = 0; x < title_icon_size; ++x) {
      const std::uint8_t* p = icon(x, y);
      const std::uint8_t title = pixel(icon_left + x, icon_top + y);
      const Rgb c = palette()[title];
      SCOPED_TRACE(::testing::Message() << "icon pixel " << x << "," << y);
      if (p[3] == 0) {
        EXPECT_EQ(title, 8);
        ++clear;
        continue;
      }
      EXPECT_EQ(p[3], 255);
      EXPECT_EQ((std::array{p[0], p[1], p[2]}), (std::array{c.r, c.g, c.b}));
      (title == 4 ? red : hands)++;
    }
  }
  EXPECT_EQ(red, count(4, icon_left, icon_top, icon_left + 63, icon_top + 63));
  EXPECT_GT(hands, 50);
  // The hands' ends, as the title draws them.
  for (const auto& [x, y] : {std::pair{260, 185}, {261, 185}, {260, 160}, {261, 160}, {275, 195}, {276, 195}}) {
    const std::uint8_t* p = icon(x - icon_left, y - icon_top);
    EXPECT_EQ((std::array{p[0], p[1], p[2], p[3]}), (std::array<std::uint8_t, 4>{85, 85, 85, 255})) << x << "," << y;
  }
  EXPECT_GT(clear, 0);
}

class RgbaPixelsTest : public SimTest {};

TEST_F(RgbaPixelsTest, OneColourClearOthersOpaqueOffScreenClear) {
  set_screen_mode(mode_350);
  machine().fb.set(0, 0, 4);
  machine().fb.set(1, 0, 15);
  machine().fb.set(0, 1, 8);
  // The area reaches one pixel past the top left corner.
  const Rect area{-1, -1, 1, 1};
  const std::vector<std::uint8_t> got = rgba_pixels(machine().fb, area, 8);
  const std::vector<std::uint8_t> want = {
      0, 0, 0, 0,  0,   0,   0,   0,   0,   0,   0,   0,                  // off the screen
      0, 0, 0, 0,  170, 0,   0,   255, 255, 255, 255, 255,                // red, white
      0, 0, 0, 0,  0,   0,   0,   0,   0,   0,   0,   255};               // dark grey clear, black opaque
  EXPECT_EQ(got, want);

  const TestDir dir;
  const std::string path = dir.file("rgba.png");
  ASSERT_TRUE(write_png_rgba(path, machine().fb, area, 8));
  const DecodedPng png = read_png(path, PNG_FORMAT_RGBA);
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 3);
  EXPECT_EQ(png.height, 3);
  EXPECT_EQ(png.pixels, want);
  EXPECT_FALSE(write_png_rgba(dir.file("missing/x.png"), machine().fb, area, 8));
}

}  // namespace
}  // namespace hv::test
