#include "host/web/web_keys.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "machine/cp437.hpp"

namespace hv {

namespace {

InputEvent key_entry(std::uint8_t ch, std::uint8_t scan) {
  InputEvent e;
  e.kind = EventKind::key;
  e.ch = ch;
  e.scan = scan;
  return e;
}

// Keys whose character does not depend on the layout.
std::uint8_t fixed_character(std::string_view code) {
  if (code == "Enter" || code == "NumpadEnter") return 13;
  if (code == "Escape") return 27;
  if (code == "Backspace") return 8;
  if (code == "Tab") return 9;
  return 0;
}

// The one character a key typed, or none (named keys such as "F1", "Dead").
bool single_character(std::string_view key, char32_t& c) {
  const std::vector<char32_t> chars = utf8_characters(key);
  if (chars.size() != 1) return false;
  c = chars.front();
  return c >= 32 && c != 127;
}

}  // namespace

std::uint8_t pc_scan_code_of(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    static constexpr std::uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    return letters[code[3] - 'A'];
  }
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
    return static_cast<std::uint8_t>(code[5] == '0' ? 11 : 2 + (code[5] - '1'));
  }
  if ((code.size() == 2 || code.size() == 3) && code[0] == 'F') {
    const int n = code.size() == 2 ? code[1] - '0' : (code[1] - '0') * 10 + (code[2] - '0');
    if (n >= 1 && n <= 10) return static_cast<std::uint8_t>(58 + n);
    if (n == 11) return 87;
    if (n == 12) return 88;
    return 0;
  }
  static constexpr std::array<std::pair<std::string_view, std::uint8_t>, 43> table{{
      {"Enter", 28},         {"Escape", 1},          {"Backspace", 14},     {"Tab", 15},
      {"Space", 57},         {"Minus", 12},          {"Equal", 13},         {"BracketLeft", 26},
      {"BracketRight", 27},  {"Backslash", 43},      {"Semicolon", 39},     {"Quote", 40},
      {"Backquote", 41},     {"Comma", 51},          {"Period", 52},        {"Slash", 53},
      {"IntlBackslash", 86}, {"Insert", 82},         {"Home", 71},          {"PageUp", 73},
      {"Delete", 83},        {"End", 79},            {"PageDown", 81},      {"ArrowRight", 77},
      {"ArrowLeft", 75},     {"ArrowDown", 80},      {"ArrowUp", 72},       {"NumpadDivide", 53},
      {"NumpadMultiply", 55}, {"NumpadSubtract", 74}, {"NumpadAdd", 78},    {"NumpadEnter", 28},
      {"Numpad1", 79},       {"Numpad2", 80},        {"Numpad3", 81},       {"Numpad4", 75},
      {"Numpad5", 76},       {"Numpad6", 77},        {"Numpad7", 71},       {"Numpad8", 72},
      {"Numpad9", 73},       {"Numpad0", 82},        {"NumpadDecimal", 83},
  }};
  const auto it = std::find_if(table.begin(), table.end(), [code](const auto& e) { return e.first == code; });
  return it == table.end() ? 0 : it->second;
}

void read_browser_key(const BrowserKey& k, std::vector<InputEvent>& out) {
  if (k.code == "F11" || (k.alt && (k.code == "Enter" || k.code == "NumpadEnter"))) return;
  if (k.code == "Pause" || k.code == "Cancel" || k.key == "Cancel") {
    if (k.ctrl) {
      InputEvent b;
      b.kind = EventKind::break_request;
      out.push_back(b);
    }
    return;
  }
  const std::uint8_t scan = pc_scan_code_of(k.code);
  char32_t c = 0;
  if (const std::uint8_t ch = fixed_character(k.code)) {
    out.push_back(key_entry(ch, scan));
  } else if (k.ctrl && k.key.size() == 1 && ((k.key[0] >= 'a' && k.key[0] <= 'z') || (k.key[0] >= 'A' && k.key[0] <= 'Z'))) {
    // Control letters: the keyboard gives their control codes 1 to 26.
    const char lower = static_cast<char>(k.key[0] | 0x20);
    out.push_back(key_entry(static_cast<std::uint8_t>(lower - 'a' + 1), scan));
  } else if (single_character(k.key, c)) {
    // A character the code page lacks still counts as a key, as in the window.
    const std::uint8_t ch = cp437_from_unicode(c);
    if (ch != 0 || scan != 0) out.push_back(key_entry(ch, scan));
  } else if (scan != 0 && k.key != "Dead" && k.key != "Process" && k.key != "Unidentified") {
    out.push_back(key_entry(0, scan));
  }
}

}  // namespace hv
