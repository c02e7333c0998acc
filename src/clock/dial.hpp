// The part of the clock face that never moves.
#pragma once

#include <string>

namespace hv {

// The notice of rights in the maker's panel, under the maker's name.
extern const std::string notice_label;

// Rim, strokes and maker's panel, on the freshly selected 640 x 480 screen.
void draw_dial();
// The four strokes at 12, 6, 9 and 3 o'clock, in the colour the caller set; drawn
// again after each minute hand, which overlaps their inner ends.
void draw_strokes();

}  // namespace hv
