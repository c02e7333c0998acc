// The handler that carries out each menu choice.
#pragma once

namespace hv {

void on_menu_event();

}  // namespace hv
