// Browser keyboard events as entries of the PC keyboard queue: the scan code from
// the physical key (KeyboardEvent.code), the character from what the layout typed
// (KeyboardEvent.key). Plain C++, so that it is tested on the build machine.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "seam/host.hpp"

namespace hv {

// PC scan code (set 1) of a KeyboardEvent.code; 0 for keys the PC keyboard lacks.
std::uint8_t pc_scan_code_of(std::string_view code);

struct BrowserKey {
  std::string_view code;  // the physical key: "KeyA", "Digit1", "ArrowUp", "Numpad7" ...
  std::string_view key;   // what it typed: "a", "\xC3\xA4", "Enter", "Dead", "End" ...
  bool ctrl = false, alt = false, shift = false, meta = false;
};

// The queue entries for one key press (auto-repeats included), appended to out.
// The page keeps the full-screen keys (F11, Alt+Enter) for itself.
void read_browser_key(const BrowserKey& k, std::vector<InputEvent>& out);

}  // namespace hv
