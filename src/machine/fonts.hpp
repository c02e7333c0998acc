// Code page 437 glyphs, one byte per pixel row, leftmost pixel in the top bit.
#pragma once

#include <cstdint>

namespace hv {

extern const std::uint8_t font_8x14[256][14];
extern const std::uint8_t font_8x16[256][16];

}  // namespace hv
