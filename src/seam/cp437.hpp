// Typed text to code page 437, the machine's character set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

// The code page 437 byte of a printable character; 0 when the page has none.
std::uint8_t cp437_from_unicode(char32_t c);

// The machine's text as UTF-8, for what a host shows outside the picture.
std::string utf8_from_cp437(std::string_view text);

// The characters of a UTF-8 text; a malformed byte counts as one unknown character.
std::vector<char32_t> utf8_characters(std::string_view text);

}  // namespace hv
