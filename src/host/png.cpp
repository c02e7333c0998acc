/*
 * Turns a framebuffer, or one rectangle of it, into PNG data through libpng. The public functions
 * each supply a callback that fills one row, and write_rows runs the libpng sequence of header,
 * palette, rows and end around it. The path versions add to_file, which owns the stream, while the
 * stream version leaves opening and closing to its caller. The RGBA route first builds all the
 * area's pixels in memory and then hands them out row by row.
 */
#include "host/png.hpp"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <functional>

namespace hv {

namespace {

struct Failure {
  int error = 0;
};

// Quiet: the caller reports the failure, with the errno of the failed write.
void on_error(png_structp png, png_const_charp) {
  // Saved at once, since the cleanup after the jump may change errno. libpng does not allow an
  // error handler to return, so the jump back to write_rows is required.
  static_cast<Failure*>(png_get_error_ptr(png))->error = errno;
  png_longjmp(png, 1);
}

// Without a handler of its own, libpng would print warnings to stderr.
void on_warning(png_structp, png_const_charp) {}

// Writes a PNG whose rows the callback fills to the stream, one byte a sample; a
// palette picture holds the screen's 16 colours in 4 bits a pixel.
bool write_rows(std::FILE* f, int width, int height, int colour_type, int channels,
                const std::function<void(int y, png_byte* row)>& fill_row) {
  const bool indexed = colour_type == PNG_COLOR_TYPE_PALETTE;
  Failure failure;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_error, on_warning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  // Built before setjmp: a jump back from libpng must not skip the destructor of a local made
  // after it.
  std::vector<png_byte> row(static_cast<std::size_t>(width) * static_cast<std::size_t>(channels));
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), indexed ? 4 : 8,
                 colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
      std::array<png_color, 16> colours{};
      std::transform(palette().begin(), palette().end(), colours.begin(),
                     [](const Rgb& c) { return png_color{c.r, c.g, c.b}; });
      png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
      // Few colours in long runs: filtering costs time and gains nothing.
      png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    png_write_info(png, info);
    // Rows arrive with one colour number a byte, and packing puts two in each byte, so 640 pixels
    // become 320 bytes. Without it libpng would take the first 320 bytes as already packed.
    if (indexed) png_set_packing(png);
    for (int y = 0; y < height; ++y) {
      fill_row(y, row.data());
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  // Reached after success, an error jump or a failed creation alike; libpng accepts null pointers
  // here.
  png_destroy_write_struct(&png, &info);
  // Set last, so that the cleanup cannot overwrite it. ENOMEM stands in where no errno was
  // recorded, as when a struct could not be created.
  if (!ok) errno = failure.error != 0 ? failure.error : ENOMEM;
  return ok;
}

// Writes a file with the callback; removes the file on failure.
bool to_file(const std::string& path, const std::function<bool(std::FILE*)>& write) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = write(f);
  // Closing flushes what stdio still buffers, so a full disk may show only here.
  if (std::fclose(f) != 0) ok = false;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace

bool write_png(std::FILE* f, const Framebuffer& fb) {
  return write_rows(f, fb.width(), fb.height(), PNG_COLOR_TYPE_PALETTE, 1, [&fb](int y, png_byte* row) {
    const std::uint8_t* src = fb.row(y);
    std::transform(src, src + fb.width(), row, [](std::uint8_t colour) { return colour & 15; });
  });
}

bool write_png(const std::string& path, const Framebuffer& fb) {
  return to_file(path, [&fb](std::FILE* f) { return write_png(f, fb); });
}

std::vector<std::uint8_t> rgba_pixels(const Framebuffer& fb, const Rect& area, std::uint8_t transparent) {
  std::vector<std::uint8_t> out;
  if (area.empty()) return out;
  // Corners are inclusive: x 10 to 19 and y 5 to 6 give 10 * 2 * 4 = 80 bytes.
  out.reserve(static_cast<std::size_t>(area.x1 - area.x0 + 1) * static_cast<std::size_t>(area.y1 - area.y0 + 1) * 4);
  for (int y = area.y0; y <= area.y1; ++y) {
    for (int x = area.x0; x <= area.x1; ++x) {
      // The bounds test comes first, so at() is not asked for a pixel off the screen.
      if (!fb.inside(x, y) || fb.at(x, y) == transparent) {
        out.insert(out.end(), {0, 0, 0, 0});
        continue;
      }
      const Rgb c = palette()[fb.at(x, y) & 15];
      out.insert(out.end(), {c.r, c.g, c.b, 255});
    }
  }
  return out;
}

bool write_png_rgba(const std::string& path, const Framebuffer& fb, const Rect& area, std::uint8_t transparent) {
  // Refused before the file is opened, so a file already at the path is kept.
  if (area.empty()) return false;
  const std::vector<std::uint8_t> pixels = rgba_pixels(fb, area, transparent);
  const int width = area.x1 - area.x0 + 1;
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  return to_file(path, [&](std::FILE* f) {
    return write_rows(f, width, area.y1 - area.y0 + 1, PNG_COLOR_TYPE_RGB_ALPHA, 4, [&](int y, png_byte* row) {
      std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * stride), stride, row);
    });
  });
}

}  // namespace hv
