// What a process short of descriptors or memory is told by the libraries as a display
// they could not open, named for what it is.
#pragma once

#include <string>

namespace hv {

// The reason the process cannot open a display, or empty. Before the display is
// opened (failed false) only what no connection could do without; after a failure
// also what the libraries need beside it. Short of memory it throws std::bad_alloc.
std::string lacking_for_display(bool failed);

}  // namespace hv
