#include "machine/machine.hpp"

#include <algorithm>

namespace hv {

namespace {
Machine the_machine;
}  // namespace

Machine& machine() { return the_machine; }

void attach_host(Host& h) {
  the_machine = Machine{};
  the_machine.host = &h;
}

Host& host() { return *the_machine.host; }

bool take_input() {
  Machine& m = the_machine;
  bool any = false;
  std::uint8_t pressed_this_poll = 0;
  InputEvent e;
  for (;;) {
    if (m.release_held) {
      e = m.held_release;
      m.release_held = false;
    } else if (!m.host->next_event(e)) {
      break;
    }
    if (e.kind == EventKind::mouse && m.host->has_mouse() && (pressed_this_poll & ~e.buttons) != 0) {
      m.held_release = e;
      m.release_held = true;
      break;
    }
    any = true;
    ++m.inputs;
    switch (e.kind) {
      case EventKind::key:
        m.keys.push_back(Key{e.ch, e.scan});
        break;
      case EventKind::mouse:
        if (!m.host->has_mouse()) break;
        // The pointer is confined to the screen of the current mode.
        m.mouse_x = std::clamp(e.x, 0, std::max(m.fb.width() - 1, 0));
        m.mouse_y = std::clamp(e.y, 0, std::max(m.fb.height() - 1, 0));
        pressed_this_poll = static_cast<std::uint8_t>(pressed_this_poll | (e.buttons & ~m.mouse_buttons));
        m.mouse_buttons = e.buttons;
        break;
      case EventKind::break_request:
        // One that comes while no pause runs is for no pause.
        if (m.pausing) m.break_requested = true;
        break;
    }
  }
  return any;
}

void present_screen() {
  Machine& m = the_machine;
  if (m.fb.width() == 0) return;
  if (m.fb.dirty().empty() && m.pointer_shown == m.presented_pointer) return;
  m.host->present(m.fb, m.pointer_shown);
  m.fb.clear_dirty();
  m.presented_pointer = m.pointer_shown;
}

void give_processor() {
  Machine& m = the_machine;
  // Idle: the last yield brought nothing, and since then nothing was drawn, shown,
  // taken in (a pause or a tone takes input too) or taken from the queue, and no key
  // waits. Only then may the host sleep until input arrives.
  const bool unchanged = m.fb.version() == m.version_at_yield && m.pointer_shown == m.pointer_at_yield &&
                         m.keys_taken == m.keys_taken_at_yield && m.inputs == m.inputs_at_yield;
  const bool may_block = m.last_yield_empty && unchanged && m.keys.empty() && !m.release_held;
  present_screen();
  m.host->yield(may_block);
  m.last_yield_empty = !take_input();
  m.version_at_yield = m.fb.version();
  m.pointer_at_yield = m.pointer_shown;
  m.keys_taken_at_yield = m.keys_taken;
  m.inputs_at_yield = m.inputs;
}

bool take_key(Key& key) {
  Machine& m = the_machine;
  if (m.keys.empty()) return false;
  key = m.keys.front();
  m.keys.pop_front();
  ++m.keys_taken;
  return true;
}

void clear_keys() { the_machine.keys.clear(); }

}  // namespace hv
