#include "host/web/web_keys.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "seam/cp437.hpp"
#include "seam/pc_keys.hpp"

namespace hv {

namespace {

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
  // Keys by their place on a US keyboard, named keys by their name, as in the window.
  auto typing = [](char c) { return pc_key_typing(c)->scan; };
  auto named = [](std::string_view name) { return pc_key_named(name)->scan; };
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    return typing(static_cast<char>(code[3] - 'A' + 'a'));
  }
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') return typing(code[5]);
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F' && code[1] >= '1' && code[1] <= '9') {
    const auto key = pc_key_named(code);
    return key ? key->scan : 0;
  }
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> by_name{{
      {"Enter", "Enter"}, {"Escape", "Esc"},    {"Backspace", "Backspace"}, {"Tab", "Tab"},
      {"Insert", "Ins"},  {"Home", "Home"},     {"PageUp", "PgUp"},         {"Delete", "Del"},
      {"End", "End"},     {"PageDown", "PgDn"}, {"ArrowRight", "Right"},    {"ArrowLeft", "Left"},
      {"ArrowDown", "Down"}, {"ArrowUp", "Up"}, {"Space", "Space"},         {"NumpadEnter", "Enter"},
  }};
  for (const auto& [browser, pc] : by_name) {
    if (code == browser) return named(pc);
  }
  static constexpr std::array<std::pair<std::string_view, char>, 11> by_character{{
      {"Minus", '-'}, {"Equal", '='}, {"BracketLeft", '['}, {"BracketRight", ']'}, {"Backslash", '\\'},
      {"Semicolon", ';'}, {"Quote", '\''}, {"Backquote", '`'}, {"Comma", ','}, {"Period", '.'}, {"Slash", '/'},
  }};
  for (const auto& [browser, c] : by_character) {
    if (code == browser) return typing(c);
  }
  // The keypad, and the key beside the left Shift on a German keyboard.
  static constexpr std::array<std::pair<std::string_view, std::uint8_t>, 16> others{{
      {"IntlBackslash", 86}, {"NumpadDivide", 53}, {"NumpadMultiply", 55}, {"NumpadSubtract", 74},
      {"NumpadAdd", 78},     {"Numpad1", 79},      {"Numpad2", 80},        {"Numpad3", 81},
      {"Numpad4", 75},       {"Numpad5", 76},      {"Numpad6", 77},        {"Numpad7", 71},
      {"Numpad8", 72},       {"Numpad9", 73},      {"Numpad0", 82},        {"NumpadDecimal", 83},
  }};
  for (const auto& [browser, scan] : others) {
    if (code == browser) return scan;
  }
  return 0;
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
    out.push_back(InputEvent::key(ch, scan));
  } else if (k.ctrl && k.key.size() == 1 && ((k.key[0] >= 'a' && k.key[0] <= 'z') || (k.key[0] >= 'A' && k.key[0] <= 'Z'))) {
    // Control letters: the keyboard gives their control codes 1 to 26.
    const char lower = static_cast<char>(k.key[0] | 0x20);
    out.push_back(InputEvent::key(static_cast<std::uint8_t>(lower - 'a' + 1), scan));
  } else if (single_character(k.key, c)) {
    // A character the code page lacks still counts as a key, as in the window.
    const std::uint8_t typed = cp437_from_unicode(c);
    if (typed != 0 || scan != 0) out.push_back(InputEvent::key(typed, scan));
  } else if (scan != 0 && k.key != "Dead" && k.key != "Process" && k.key != "Unidentified") {
    out.push_back(InputEvent::key(0, scan));
  }
}

}  // namespace hv
