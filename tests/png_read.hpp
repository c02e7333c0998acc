// Decodes a PNG file into bytes of the wanted layout, for comparing pixels.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hv::test {

struct DecodedPng {
  bool ok = false;
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // rows of PNG_FORMAT_RGB (3 bytes) or _RGBA (4 bytes)
};

inline DecodedPng read_png(const std::string& path, std::uint32_t format) {
  DecodedPng out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return out;
  image.format = format;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  out.ok = png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) != 0;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  png_image_free(&image);
  return out;
}

}  // namespace hv::test
