/*
 * Begin and end calls go to the one watcher held in the machine; with none set they do nothing.
 */
#include "ui/modal_watch.hpp"

namespace hv {

void set_modal_watch(ModalWatch watch) { machine().modal_watch = watch; }

void modal_begins(Modal modal) {
  if (const ModalWatch watch = machine().modal_watch) watch(modal, true);
}

void modal_ends(Modal modal) {
  if (const ModalWatch watch = machine().modal_watch) watch(modal, false);
}

}  // namespace hv
