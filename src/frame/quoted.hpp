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

}  // namespace hv
