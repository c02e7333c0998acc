// The installed bar as its operations share it, and the modal interaction that a
// poll starts (not for the program).
#pragma once

#include "machine/machine.hpp"

namespace hv {

// The bar's state; a bar installed before the last mode change counts as none.
MenuState& menu_state();
bool menu_installed();

// The title whose zone holds the pixel: its columns plus one pixel to the right,
// from the top row to one row below the bar. -1 on none.
int title_at(int px, int py);

// Runs a modal menu interaction starting with the title, the pointer and buttons
// as the poll read them; returns the chosen entry's table index, or -1 when it
// ended without a choice.
int run_menu_interaction(int start_title, int px, int py, std::uint8_t buttons);

}  // namespace hv
