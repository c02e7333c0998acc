// Lines, box outlines, circles, discs and arcs, pixel for pixel.
#pragma once

#include <cstdint>

namespace hv {

void draw_line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void draw_box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void draw_circle(std::int16_t x, std::int16_t y, std::int16_t r);
void fill_circle(std::int16_t x, std::int16_t y, std::int16_t r);
void draw_arc(std::int16_t x, std::int16_t y, std::int16_t r, std::int16_t a1, std::int16_t a2);

}  // namespace hv
