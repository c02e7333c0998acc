/*
 * Turns the framebuffer's colour indexes into 8-bit RGB rows and streams them through libpng into
 * a file, which is removed again unless every step up to closing it succeeded.
 */
#include "platform/png.hpp"

#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/framebuffer.hpp"

namespace hv {

bool write_png(const std::string& path, const Framebuffer& fb) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  // Built before setjmp, so that a jump out of libpng skips no destructor and the row is still
  // freed on return.
  std::vector<png_byte> row(static_cast<std::size_t>(fb.width()) * 3);
  // libpng reports a failure by jumping back here with a nonzero value; the block is then skipped
  // and ok stays false.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(fb.width()), static_cast<png_uint_32>(fb.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < fb.height(); ++y) {
      const std::uint8_t* src = fb.row(y);
      for (int x = 0; x < fb.width(); ++x) {
        const Rgb c = palette()[src[x] & 15];
        row[static_cast<std::size_t>(x) * 3] = c.r;
        row[static_cast<std::size_t>(x) * 3 + 1] = c.g;
        row[static_cast<std::size_t>(x) * 3 + 2] = c.b;
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  // Closing flushes the last buffered bytes, so a full disk may show up only here.
  if (std::fclose(f) != 0) ok = false;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace hv
