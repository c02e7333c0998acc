// The pull-down menu bar across the top of the screen, served by polling.
#pragma once

#include <cstdint>

#include "runtime/text_array.hpp"

namespace hv {

// Builds the bar from the table's groups (a title, its entries, an empty entry;
// a second empty entry ends the bar) and draws it. Run-time error 3 when entry 0
// is empty.
void menu_install(const TextArray& table);
// The procedure called for each choice; a later call replaces it, nullptr clears it.
void menu_set_handler(void (*handler)());
// Returns at once unless F1 or a mouse button on a title starts a menu
// interaction; after a choice calls the handler before returning.
void menu_poll();
// The table index of the entry chosen in the last interaction; 0 from the start
// of each poll until a choice.
std::int16_t menu_index();
// Forgets the bar; its pixels stay on the screen. A new screen mode forgets it too.
void menu_remove();

}  // namespace hv
