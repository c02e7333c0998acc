// Words from a command line or a script as messages show them: safe for a terminal
// and of a size to read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hv {

// In single quotes, control bytes and bytes of no UTF-8 character as \xNN, cut
// after 60 characters (then followed by "...").
std::string in_quotes(std::string_view word);
// The same without the quotes, cut after max_chars characters.
std::string escaped(std::string_view word, std::size_t max_chars);
// Whether the word holds a control character: a byte below 0x20, 0x7f, or one of the
// C1 controls U+0080 to U+009F, which terminals obey too.
bool holds_control(std::string_view word);
// A value from the environment in a message: as in_quotes, without the quotes.
std::string shown_value(std::string_view value);

}  // namespace hv
