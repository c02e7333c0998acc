// Whole pictures compared exactly with committed ones in tests/golden.
//
// The committed pictures are made by the tests themselves. After a change that is
// meant to alter one, remake them with
//   scripts/update-golden.sh [build folder]
// (it runs the tests with HV_UPDATE_GOLDEN=1, which writes each picture instead of
// comparing it), look at every changed file and commit it.
//
// On a mismatch the test writes the actual picture and expected | actual |
// difference side by side into a folder of its own and names both in the failure.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "seam/framebuffer.hpp"
#include "png_read.hpp"
#include "temp_dir.hpp"
#include "text_cells.hpp"

namespace hv::test {

inline std::size_t pixel_offset(int width, int x, int y) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}

// A picture in colour numbers.
struct IndexedPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  std::uint8_t& at(int x, int y) { return pixels[pixel_offset(width, x, y)]; }
  std::uint8_t at(int x, int y) const { return pixels[pixel_offset(width, x, y)]; }
};

namespace golden_detail {

inline std::filesystem::path golden_path(const std::string& name) {
  return std::filesystem::path(HV_SOURCE_DIR) / "tests" / "golden" / (name + ".png");
}

inline bool updating() {
  const char* v = std::getenv("HV_UPDATE_GOLDEN");
  return v != nullptr && std::string(v) == "1";
}

inline std::vector<std::uint8_t> rgb_of(const IndexedPicture& p) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(p.pixels.size() * 3);
  for (const std::uint8_t c : p.pixels) {
    const Rgb v = palette()[c & 15];
    rgb.insert(rgb.end(), {v.r, v.g, v.b});
  }
  return rgb;
}

inline bool write_rgb(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

// The committed picture in colour numbers; none when it is missing or holds a
// colour outside the palette.
inline std::optional<IndexedPicture> read_golden(const std::string& name) {
  const DecodedPng png = read_png(golden_path(name).string(), PNG_FORMAT_RGB);
  if (!png.ok) return std::nullopt;
  IndexedPicture p{png.width, png.height, {}};
  p.pixels.reserve(png.pixels.size() / 3);
  for (std::size_t i = 0; i + 2 < png.pixels.size(); i += 3) {
    int found = -1;
    for (int c = 0; c < 16 && found < 0; ++c) {
      const Rgb v = palette()[static_cast<std::size_t>(c)];
      if (v.r == png.pixels[i] && v.g == png.pixels[i + 1] && v.b == png.pixels[i + 2]) found = c;
    }
    if (found < 0) return std::nullopt;
    p.pixels.push_back(static_cast<std::uint8_t>(found));
  }
  return p;
}

// expected | actual | difference, 8 pixels of white between them. The difference
// shows the expected picture dimmed, and each differing pixel in bright red.
inline std::vector<std::uint8_t> side_by_side(const IndexedPicture& want, const IndexedPicture& got, int& width,
                                              int& height) {
  constexpr int gap = 8;
  const int w = std::max(want.width, got.width);
  width = 3 * w + 2 * gap;
  height = std::max(want.height, got.height);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 255);
  const auto put = [&](int x, int y, Rgb v) {
    const std::size_t i = pixel_offset(width, x, y) * 3;
    out[i] = v.r;
    out[i + 1] = v.g;
    out[i + 2] = v.b;
  };
  const auto colour = [](const IndexedPicture& p, int x, int y) -> std::optional<std::uint8_t> {
    if (x >= p.width || y >= p.height) return std::nullopt;
    return p.at(x, y);
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < w; ++x) {
      const std::optional<std::uint8_t> a = colour(want, x, y), b = colour(got, x, y);
      if (a) put(x, y, palette()[*a & 15]);
      if (b) put(w + gap + x, y, palette()[*b & 15]);
      Rgb d{255, 0, 0};
      if (a && b && *a == *b) {
        const Rgb v = palette()[*a & 15];
        const auto dim = [](std::uint8_t c) { return static_cast<std::uint8_t>(c / 4); };
        d = Rgb{dim(v.r), dim(v.g), dim(v.b)};
      }
      put(2 * (w + gap) + x, y, d);
    }
  return out;
}

}  // namespace golden_detail

inline IndexedPicture indexed(PixelView p) {
  IndexedPicture out{p.width(), p.height(), {}};
  out.pixels.reserve(static_cast<std::size_t>(p.width()) * static_cast<std::size_t>(p.height()));
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x) out.pixels.push_back(p.at(x, y));
  return out;
}

// Whether the picture equals tests/golden/<name>.png pixel for pixel. `adjust`, when
// given, is applied to the committed picture first, for a state that differs from
// it in a known way; such comparisons never write the committed picture.
inline ::testing::AssertionResult matches_golden(PixelView actual, const std::string& name,
                                                 const std::function<void(IndexedPicture&)>& adjust = {}) {
  namespace gd = golden_detail;
  const IndexedPicture got = indexed(actual);
  if (gd::updating() && !adjust) {
    std::filesystem::create_directories(gd::golden_path(name).parent_path());
    if (!gd::write_rgb(gd::golden_path(name).string(), got.width, got.height, gd::rgb_of(got))) {
      return ::testing::AssertionFailure() << "cannot write " << gd::golden_path(name);
    }
    return ::testing::AssertionSuccess() << "wrote " << gd::golden_path(name);
  }
  std::optional<IndexedPicture> want = gd::read_golden(name);
  std::size_t differ = 0;
  int first_x = -1, first_y = -1;
  if (want) {
    if (adjust) adjust(*want);
    if (want->width == got.width && want->height == got.height) {
      for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x) {
          if (want->at(x, y) == got.at(x, y)) continue;
          if (differ++ == 0) first_x = x, first_y = y;
        }
      if (differ == 0) return ::testing::AssertionSuccess();
    }
  }
  auto failure = ::testing::AssertionFailure();
  if (!want) {
    failure << gd::golden_path(name) << " is missing or not a picture in the palette's colours";
  } else if (differ == 0) {
    failure << name << ": the picture is " << got.width << " x " << got.height << ", the committed one "
            << want->width << " x " << want->height;
  } else {
    failure << name << " differs in " << differ << " pixels, the first at (" << first_x << "," << first_y
            << "): it is colour " << int{got.at(first_x, first_y)} << ", it should be "
            << int{want->at(first_x, first_y)};
  }
  const std::filesystem::path dir = make_test_dir();
  if (!dir.empty()) {
    const std::string shot = (dir / (name + ".png")).string();
    const std::string sides = (dir / (name + "-expected-actual-difference.png")).string();
    gd::write_rgb(shot, got.width, got.height, gd::rgb_of(got));
    failure << "\n  actual picture: " << shot;
    if (want) {
      int w = 0, h = 0;
      const std::vector<std::uint8_t> rgb = gd::side_by_side(*want, got, w, h);
      gd::write_rgb(sides, w, h, rgb);
      failure << "\n  expected | actual | difference: " << sides;
    }
  }
  failure << "\n  if the change is meant: scripts/update-golden.sh, then look at and commit tests/golden";
  return failure;
}

}  // namespace hv::test
