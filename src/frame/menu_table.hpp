// The menu bar's table: titles and entries read from the built-in menu text.
#pragma once

#include "ui/ui.hpp"

namespace hv {

extern TextArray menu_table;

}  // namespace hv
