// The menu bar's table: titles and entries read from the built-in menu text.
#pragma once

#include "runtime/text_array.hpp"

namespace hv {

extern TextArray menu_table;

}  // namespace hv
