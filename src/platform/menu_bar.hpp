// The pull-down menu bar.
#pragma once

namespace hv {

// The reading position in the built-in menu text goes back to its first item.
void menu_reset_reading();
// Forgets the bar without drawing anything (a mode change).
void menu_drop_bar();

}  // namespace hv
