// The title picture, the wait for a key, the curtain and the settings panel.
#pragma once

#include <cstdint>

namespace hv {

// The small clock of the title picture, centred at (x, y): its red face and its dark
// grey hands. The title draws it at radius 30; the icons at their own sizes.
void draw_small_clock_face(std::int16_t x, std::int16_t y, std::int16_t radius);
void draw_small_clock_hands(std::int16_t x, std::int16_t y, std::int16_t radius);
void draw_small_clock(std::int16_t x, std::int16_t y, std::int16_t radius);

void draw_title_picture();
void wait_for_key();
void close_curtain();
void show_settings_panel();

// All four in their order, as the start-up shows them.
void show_title_screen();

}  // namespace hv
