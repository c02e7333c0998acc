// Texts, numbers and the conversion of reals to integer arguments.
#pragma once

#include <cstdint>
#include <string>

namespace hv {

// A real handed to an integer parameter: truncated toward zero into 16 bits.
std::int16_t to_int16(double value);

std::string left_part(const std::string& text, std::int16_t n);
std::string right_part(const std::string& text, std::int16_t n);
std::string mid_part(const std::string& text, std::int16_t start, std::int16_t n);
// The number written at the start of the text; 0 when there is none.
double text_value(const std::string& text);
// The nearest whole number, halves to even.
double round_whole(double value);
// The text without the blanks (32) at its start and end; other characters stay.
std::string trim_blanks(const std::string& text);

}  // namespace hv
