// The rules every host applies to a key press before reading its character: the
// keys the host keeps for itself, Ctrl+Break, the keys whose character does not
// depend on the layout, and the control letters.
#pragma once

#include <cstdint>
#include <vector>

#include "seam/host.hpp"

namespace hv {

// A key press as a host sees it.
struct KeyPress {
  std::uint8_t scan = 0;  // PC scan code (set 1) of the physical key, 0 for none
  bool break_key = false;  // Pause or Cancel, which give Break with Ctrl
  char letter = 0;         // the letter 'a' to 'z' the layout puts on the key, else 0
  bool ctrl = false, alt = false;
};

enum class KeyRule : std::uint8_t {
  full_screen,  // F11 or Alt+Enter: the host's own, never enqueued
  taken,        // its entries, if any, are appended
  not_covered,  // the host reads the key's character itself
};

KeyRule apply_key_rules(const KeyPress& k, std::vector<InputEvent>& out);

}  // namespace hv
