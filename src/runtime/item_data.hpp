// The data text behind the item reader: handed in and rewound by the program frame,
// and read from any text by the tests.
#pragma once

#include <cstddef>
#include <string>

namespace hv {

// Reads the item at pos of the text into item and moves pos behind it and its
// separator. Items are separated by commas, lines end with a line end (10); a
// quoted item keeps its blanks. Run-time error 46 when pos is at the end of the text.
void read_item_from(const std::string& text, std::size_t& pos, std::string& item);

// Hands in the data text (it must outlive the run) and starts at its first item.
void set_item_data(const std::string& data);

// The reading position goes back to the data's first item (at each start).
void restore_items();

}  // namespace hv
