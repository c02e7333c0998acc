// The reader that takes the program's data text item by item.
#pragma once

#include <string>

namespace hv {

// The next item of the program's data text (handed in when the program starts).
void read_item(std::string& item);

}  // namespace hv
