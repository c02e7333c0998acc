// SDL connects to the D-Bus session bus as it starts, and then to the system bus, and
// waits without end for a bus that accepts and never answers. Both are asked first,
// with a deadline; one that does not answer in time is hidden from SDL, which then
// goes without it.
#pragma once

#include <string>

namespace hv {

// Before SDL starts. Says so in one line for each bus it hides.
void hide_silent_buses(const std::string& program_name);

}  // namespace hv
