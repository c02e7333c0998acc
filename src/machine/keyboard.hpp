// The keyboard poll.
#pragma once

#include <string>

namespace hv {

// The oldest key as a key text: one character, or code 0 and the scan code for a
// key without a character; empty when nothing was typed. Never waits.
std::string read_key();

}  // namespace hv
