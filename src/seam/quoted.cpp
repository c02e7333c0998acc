/*
 * Turns raw bytes into text fit for a message. The three formatting functions share one escaping
 * routine and differ in their limit, their quotes and whether a cut is shown. The control test
 * scans the bytes by itself and builds no text.
 */
#include "seam/quoted.hpp"

namespace hv {

namespace {

// Escapes control bytes and bytes that are no part of a UTF-8 character; stops after
// max_chars characters and tells whether it did.
std::string escape(std::string_view word, std::size_t max_chars, bool& cut) {
  static const char hex[] = "0123456789abcdef";
  const auto byte = [&word](std::size_t i) { return static_cast<unsigned char>(word[i]); };
  std::string out;
  std::size_t chars = 0;
  cut = false;
  for (std::size_t i = 0; i < word.size();) {
    // Tested before the next character is read, so a word of exactly max_chars characters does not
    // count as cut.
    if (chars == max_chars) {
      cut = true;
      break;
    }
    ++chars;
    const unsigned char c = byte(i);
    const std::size_t tail = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
    std::size_t n = 1;
    bool ok = c >= 0x20 && c < 0x7f;
    if (tail > 0) {
      ok = true;
      // The size test comes first, so a character broken off at the word's end is not read past
      // it.
      for (std::size_t k = 1; k <= tail; ++k) ok = ok && i + k < word.size() && (byte(i + k) & 0xC0) == 0x80;
      // The C1 controls, U+0080 to U+009F, which terminals obey.
      ok = ok && !(c == 0xC2 && byte(i + 1) < 0xA0);
      // On failure only the lead byte is used up: E2 41 gives \xe2 and then a plain A.
      n = ok ? tail + 1 : 1;
    }
    if (ok) {
      out.append(word.substr(i, n));
    } else {
      // The byte 0x1b becomes \x1b, four letters that count as one character towards the limit.
      out += {'\\', 'x', hex[c >> 4], hex[c & 15]};
    }
    i += n;
  }
  return out;
}

}  // namespace

bool holds_control(std::string_view word) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    const auto c = static_cast<unsigned char>(word[i]);
    if (c < 0x20 || c == 0x7f) return true;
    if (c == 0xC2 && i + 1 < word.size() && static_cast<unsigned char>(word[i + 1]) < 0xA0 &&
        static_cast<unsigned char>(word[i + 1]) >= 0x80)
      return true;
  }
  return false;
}

std::string in_quotes(std::string_view word) {
  bool cut = false;
  const std::string inside = escape(word, 60, cut);
  return "'" + inside + (cut ? "'..." : "'");
}

std::string shown_value(std::string_view value) {
  bool cut = false;
  const std::string inside = escape(value, 60, cut);
  return cut ? inside + "..." : inside;
}

// A cut leaves no sign in the result, and the caller is not told of it.
std::string escaped(std::string_view word, std::size_t max_chars) {
  bool cut = false;
  return escape(word, max_chars, cut);
}

}  // namespace hv
