// Screen modes and colours.
#pragma once

#include <cstdint>
#include <string>

#include "seam/host.hpp"

namespace hv {

// The current colours, set by the program by plain assignment.
extern std::uint8_t fore_colour;
extern std::uint8_t back_colour;

inline constexpr int mode_350 = 16;  // 640 x 350, 8 x 14 cells
inline constexpr int mode_480 = 18;  // 640 x 480, 8 x 16 cells

void set_screen_mode(std::int16_t mode);
void clear_screen();
void fill_box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
int screen_width();
int screen_height();
int char_height();

// Tells the host what the screen shows now; label and time in code page 437, as
// the program writes its texts.
void tell_showing(Scene scene, const std::string& label, const std::string& time = "");
// The same for a menu or a box over the screen, which tell_showing_again when it goes.
void tell_passing(Scene scene, const std::string& label);
void tell_showing_again();

}  // namespace hv
