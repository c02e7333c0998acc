// Text on the screen: the text position, glyph cells, wrapping and scrolling.
#pragma once

#include <cstdint>
#include <string>

namespace hv {

void print_at(std::int16_t column, std::int16_t row, const std::string& text);

// Draws one text cell per byte from the pixel position (left edge, cells' bottom
// row), in the given colours, without wrapping: for the menu bar and alert boxes.
void put_cells(int x, int bottom_y, const std::string& text, std::uint8_t fg, std::uint8_t bg);

}  // namespace hv
