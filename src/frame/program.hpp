// The program as the runtime runs it: its first step and the reset of its variables.
#pragma once

#include "ui/ui.hpp"

namespace hv {

// In the run-time error line, the window's title and the host's messages.
inline constexpr const char* program_name = "Horavant";

const Program& horavant_program();

// The program's name and every line its hosts show for it (UTF-8): the one table.
const ProgramWords& program_words();

}  // namespace hv
