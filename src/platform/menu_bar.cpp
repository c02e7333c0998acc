#include "platform/menu_bar.hpp"

namespace hv {

void menu_reset_reading() {}
void menu_drop_bar() {}

}  // namespace hv
