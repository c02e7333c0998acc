// The program's built-in data: the menu bar's titles and entries.
#pragma once

#include <string>

namespace hv {

// Lines of items separated by commas, each line ended by a line end (10); "!!"
// marks the end of the table.
extern const std::string menu_text;

}  // namespace hv
