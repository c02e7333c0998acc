#include "host/key_rules.hpp"

#include "seam/pc_keys.hpp"

namespace hv {

namespace {

// Enter (also on the keypad), Esc, Backspace and Tab.
std::uint8_t fixed_character(std::uint8_t scan) {
  for (const char* name : {"Enter", "Esc", "Backspace", "Tab"}) {
    const auto key = pc_key_named(name);
    if (key && key->scan == scan) return key->ch;
  }
  return 0;
}

}  // namespace

KeyRule apply_key_rules(const KeyPress& k, std::vector<InputEvent>& out) {
  if (k.scan == scan::f11 || (k.alt && k.scan == scan::enter)) return KeyRule::full_screen;
  if (k.break_key) {
    if (k.ctrl) {
      InputEvent b;
      b.kind = EventKind::break_request;
      out.push_back(b);
    }
    return KeyRule::taken;
  }
  if (const std::uint8_t ch = fixed_character(k.scan)) {
    out.push_back(InputEvent::key(ch, k.scan));
    return KeyRule::taken;
  }
  if (k.ctrl && k.letter >= 'a' && k.letter <= 'z') {
    // Control letters: the keyboard gives their control codes 1 to 26.
    out.push_back(InputEvent::key(static_cast<std::uint8_t>(k.letter - 'a' + 1), k.scan));
    return KeyRule::taken;
  }
  return KeyRule::not_covered;
}

}  // namespace hv
