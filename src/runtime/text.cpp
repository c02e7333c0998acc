/*
 * Cuts texts into parts and reads numbers from them, keeping no state between calls. Counts and
 * positions arrive as 16-bit integers, and values out of range are bounded or read as the rest of
 * the text instead of raising an error.
 */
#include "runtime/text.hpp"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace hv {

// Values beyond 16 bits stop at the limits: 40000.7 gives 32767, -1.9 gives -1. NaN needs its own
// test, because it fails both comparisons and converting it would be undefined.
std::int16_t to_int16(double value) {
  if (std::isnan(value)) return 0;
  const double t = std::trunc(value);
  if (t >= 32767.0) return 32767;
  if (t <= -32768.0) return -32768;
  return static_cast<std::int16_t>(t);
}

namespace {
// Counts are compared with the length as unsigned numbers: a negative count is
// larger than any length.
std::size_t as_count(std::int16_t n) { return static_cast<std::size_t>(static_cast<std::uint16_t>(n)); }
}  // namespace

std::string left_part(const std::string& text, std::int16_t n) {
  const std::size_t count = as_count(n);
  return count >= text.size() ? text : text.substr(0, count);
}

std::string right_part(const std::string& text, std::int16_t n) {
  const std::size_t count = as_count(n);
  return count >= text.size() ? text : text.substr(text.size() - count);
}

// Positions count from 1, and a smaller start means the first character: HELLO from 2 for 3 gives
// ELL.
std::string mid_part(const std::string& text, std::int16_t start, std::int16_t n) {
  const std::size_t from = start < 1 ? 0 : static_cast<std::size_t>(start - 1);
  // substr throws when it starts beyond the end; a count that is too long it shortens by itself.
  if (from >= text.size()) return {};
  return text.substr(from, as_count(n));
}

// Collects the longest valid beginning in number and ignores the rest, so 12.5kg gives 12.5. Only
// that cleaned copy reaches strtod, which would otherwise also accept forms such as hexadecimal or
// inf.
double text_value(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool digits = false, point = false;
  std::int64_t whole = 0;  // the digits as a whole number, while there are few
  int whole_digits = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits = true;
      number += c;
      // Sixteen digits stay below 10^16 and fit in 64 bits; beyond that whole stops growing and
      // strtod does the work.
      if (++whole_digits <= 16) whole = whole * 10 + (c - '0');
    } else if (c == '.' && !point) {
      point = true;
      number += c;
    } else {
      break;
    }
  }
  if (!digits) return 0.0;
  const bool exponent_follows =
      i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd');
  // A whole number of a few digits (the clock reads several a pass) is exact as a
  // double: no need for strtod.
  if (!point && !exponent_follows && whole_digits <= 16) {
    const double value = static_cast<double>(whole);
    // Negating the double, not the integer, keeps the sign of -0, as strtod does.
    return number[0] == '-' ? -value : value;
  }
  if (exponent_follows) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    const std::size_t first_digit = j;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) exponent += text[j++];
    // An exponent counts only with a digit in it: 5E+ is 5, while 2D3 becomes 2e3, that is 2000.
    if (j > first_digit) number += exponent;
  }
  return std::strtod(number.c_str(), nullptr);
}

// nearbyint follows the current rounding mode, by default to even: 2.5 gives 2, 3.5 gives 4.
double round_whole(double value) { return std::nearbyint(value); }

std::string trim_blanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace hv
