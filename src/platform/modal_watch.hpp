// Lets a watcher see each modal loop (menu interaction, alert box) begin and end,
// so that tests can check that it leaves the screen and the colours as it found them.
#pragma once

namespace hv {

enum class Modal { menu, alert };

using ModalWatch = void (*)(Modal modal, bool begins);

void set_modal_watch(ModalWatch watch);
void modal_begins(Modal modal);
void modal_ends(Modal modal);

}  // namespace hv
