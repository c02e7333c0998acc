// The program's icon: the title screen's small clock, as PNG and as linked pixels.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>

#include "frame/window_icon.hpp"
#include "host/png.hpp"
#include "png_read.hpp"
#include "sim_fixture.hpp"
#include "title/title_screen.hpp"

namespace hv::test {
namespace {

constexpr int icon_left = 228, icon_top = 153;  // the icon's place on the title screen

TEST(IconTest, WindowPixelsAreTheInstalledPng) {
  const DecodedPng png = read_png(HV_ICON_PNG, PNG_FORMAT_RGBA);
  ASSERT_TRUE(png.ok) << HV_ICON_PNG;
  ASSERT_EQ(png.width, window_icon_size);
  ASSERT_EQ(png.height, window_icon_size);
  EXPECT_EQ(std::memcmp(png.pixels.data(), window_icon_rgba, sizeof window_icon_rgba), 0);
}

class IconPictureTest : public SimTest {};

// Red where the title's disc is red, its dark grey hands opaque on it, and
// transparent all round: the title screen's clock without its grey background.
TEST_F(IconPictureTest, IsTheTitleScreensClock) {
  set_screen_mode(mode_350);
  fore_colour = 8;
  fill_box(0, 0, 639, 349);
  draw_title_picture();
  int red = 0, hands = 0, clear = 0;
  for (int y = 0; y < window_icon_size; ++y) {
    for (int x = 0; x < window_icon_size; ++x) {
      const std::uint8_t* p = &window_icon_rgba[4 * (y * window_icon_size + x)];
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
    const std::uint8_t* p = &window_icon_rgba[4 * ((y - icon_top) * window_icon_size + x - icon_left)];
    EXPECT_EQ((std::array{p[0], p[1], p[2], p[3]}), (std::array<std::uint8_t, 4>{85, 85, 85, 255})) << x << "," << y;
  }
  // A margin of clear pixels on every side.
  for (int i = 0; i < window_icon_size; ++i) {
    for (const int at : {i, (window_icon_size - 1) * window_icon_size + i, i * window_icon_size,
                         i * window_icon_size + window_icon_size - 1}) {
      EXPECT_EQ(window_icon_rgba[4 * at + 3], 0) << at;
    }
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

  const std::string path = (std::filesystem::temp_directory_path() / "hv-rgba-test.png").string();
  ASSERT_TRUE(write_png_rgba(path, machine().fb, area, 8));
  const DecodedPng png = read_png(path, PNG_FORMAT_RGBA);
  std::filesystem::remove(path);
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 3);
  EXPECT_EQ(png.height, 3);
  EXPECT_EQ(png.pixels, want);
  EXPECT_FALSE(write_png_rgba("/nonexistent-dir/x.png", machine().fb, area, 8));
}

}  // namespace
}  // namespace hv::test
