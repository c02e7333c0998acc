// The PC keyboard as the machine knows it: each key's name, the character it
// types (code page 437, 0 for none) and its scan code (set 1). One table for the
// window host, the simulator's scripts and the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace hv {

struct PcKey {
  std::string_view name;
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
};

// Scan codes of the keys the machine tells apart.
namespace scan {
inline constexpr std::uint8_t esc = 1, enter = 28, space = 57, f1 = 59, up = 72, left = 75, right = 77,
                              down = 80, del = 83, f11 = 87;
// The key beside the left Shift on a German keyboard ("<>").
inline constexpr std::uint8_t less_greater = 86;
}

// The keys with names: F1 to F12, Enter, Esc, Space, Tab, Backspace, Del, Ins, Home,
// End, PgUp, PgDn, the arrows, and the German letters ae, oe, ue where a German
// keyboard has them.
std::span<const PcKey> named_pc_keys();
std::optional<PcKey> pc_key_named(std::string_view name);

// The scan code of the keypad key that shows c ('0' to '9', '.', '/', '*', '-', '+'),
// else 0. Without Num Lock the digits are the cursor keys, with their scan codes.
std::uint8_t keypad_scan(char c);

// The key that types a printable ASCII character on a US keyboard (a shifted
// character shares the key of its unshifted partner); the name is the character.
std::optional<PcKey> pc_key_typing(char c);

}  // namespace hv
