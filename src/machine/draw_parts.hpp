// What the drawing commands are made of, for the machine's own drawing (the menu bar's
// and alert boxes' lines) and its tests: a line in a colour, the sine table, rim points,
// the points of an arc.
#pragma once

#include <cstdint>
#include <vector>

#include "seam/geometry.hpp"

namespace hv {

// The same line rasteriser in a colour of its own, for the menu bar and alert boxes.
void line_in(int x1, int y1, int x2, int y2, std::uint8_t colour);

// Sine of a whole angle in degrees (any value, reduced to 0..359), scaled by 32767,
// from the 91-entry table that every circle and arc point comes from.
std::int16_t table_sine(int angle);
// The point of the circle about (x, y) with radius r at the angle (0 at 3 o'clock,
// counter-clockwise); both products truncated toward the centre.
Point rim_point(int x, int y, int r, int angle);
// The points an arc joins: a1, a1 + 1, ... up to a1 + |a2 - a1| (at most one full
// turn), a point equal to the one before it left out.
std::vector<Point> arc_chain(int x, int y, int r, int a1, int a2);
void arc_chain(std::vector<Point>& points, int x, int y, int r, int a1, int a2);  // into points

}  // namespace hv
