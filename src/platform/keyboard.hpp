// The keyboard poll.
#pragma once

#include <cstdint>
#include <string>

namespace hv {

// Scan codes (PC set 1) of the keys the platform tells apart.
namespace scan {
inline constexpr std::uint8_t esc = 1, enter = 28, space = 57, f1 = 59, up = 72, left = 75, right = 77,
                              down = 80, del = 83;
}

// The oldest key as a key text: one character, or code 0 and the scan code for a
// key without a character; empty when nothing was typed. Never waits.
std::string read_key();

}  // namespace hv
