// The program as the platform runs it: its first step and the reset of its variables.
#pragma once

#include "platform/program_frame.hpp"

namespace hv {

const Program& horavant_program();

}  // namespace hv
