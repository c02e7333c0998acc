// SDL connects to the D-Bus session bus as it starts, and waits without end for a bus
// that accepts and never answers. The bus is asked first, with a deadline; one that
// does not answer in time is hidden from SDL, which then goes without it.
#pragma once

#include <string>

namespace hv {

// Before SDL starts. Says so in one line when the bus is hidden.
void hide_silent_session_bus(const std::string& program_name);

}  // namespace hv
