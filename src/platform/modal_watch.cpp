/*
 * Begin and end notices go to one replaceable watcher and are dropped while none is set.
 */
#include "platform/modal_watch.hpp"

namespace hv {

namespace {
ModalWatch watcher = nullptr;
}

void set_modal_watch(ModalWatch watch) { watcher = watch; }

void modal_begins(Modal modal) {
  if (watcher != nullptr) watcher(modal, true);
}

void modal_ends(Modal modal) {
  if (watcher != nullptr) watcher(modal, false);
}

}  // namespace hv
