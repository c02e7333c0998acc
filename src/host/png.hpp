// Writes the screen, or a part of it, as a PNG, one pixel per screen pixel: the whole
// screen as a 16-colour palette picture, a part with a transparent colour as RGBA.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "seam/framebuffer.hpp"

namespace hv {

// Returns false (and leaves no file) when the file cannot be written.
bool write_png(const std::string& path, const Framebuffer& fb);
// The same to an open stream, which stays open; on failure errno says why.
bool write_png(std::FILE* f, const Framebuffer& fb);

// The area's pixels as RGBA bytes, row by row. Pixels of the transparent colour, and
// those of the area that lie off the screen, are 0,0,0,0; all others are opaque.
std::vector<std::uint8_t> rgba_pixels(const Framebuffer& fb, const Rect& area, std::uint8_t transparent);

// The area as an RGBA PNG with one colour transparent, as rgba_pixels gives it.
// Returns false (and leaves no file) when the file cannot be written.
bool write_png_rgba(const std::string& path, const Framebuffer& fb, const Rect& area, std::uint8_t transparent);

}  // namespace hv
