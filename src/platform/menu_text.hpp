// The built-in menu text and the reader that takes it item by item.
#pragma once

#include <cstddef>
#include <string>

namespace hv {

// The menu text as the reader sees it: lines of items separated by commas, each
// line ended by a line end (10).
const std::string& menu_text();

// Reads the item at pos of the text into item and moves pos behind it and its
// separator. Run-time error 46 when pos is at the end of the text.
void read_item_from(const std::string& text, std::size_t& pos, std::string& item);

// The next item of the built-in menu text.
void read_item(std::string& item);

// The reading position in the built-in menu text goes back to its first item.
void menu_reset_reading();

// The text without the blanks (32) at its start and end; other characters stay.
std::string trim_blanks(const std::string& text);

}  // namespace hv
