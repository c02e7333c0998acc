// Lets a watcher see each modal loop (menu interaction, alert box) begin and end,
// so that tests can check that it leaves the screen and the colours as it found them.
#pragma once

#include "machine/machine.hpp"

namespace hv {

void set_modal_watch(ModalWatch watch);
void modal_begins(Modal modal);
void modal_ends(Modal modal);

}  // namespace hv
