/*
 * Turns one browser key press into queue entries. The physical key's code gives the scan code
 * first, because both the shared key rules and the fallback need it; the rules then get the press,
 * and what they don't cover is queued by the character typed, or by scan code alone when the key
 * typed none.
 */
#include "host/web/web_keys.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "host/key_rules.hpp"
#include "seam/cp437.hpp"
#include "seam/pc_keys.hpp"

namespace hv {

namespace {

// The one character a key typed, or none (named keys such as "F1", "Dead").
bool single_character(std::string_view key, char32_t& c) {
  // Counts characters, not bytes: C3 A4 is one character and passes, while "F1" is two and fails.
  const std::vector<char32_t> chars = utf8_characters(key);
  if (chars.size() != 1) return false;
  c = chars.front();
  return c >= 32 && c != 127;
}

}  // namespace

std::uint8_t pc_scan_code_of(std::string_view code) {
  // Keys by their place on a US keyboard, named keys by their name, as in the window.
  auto typing = [](char c) { return pc_key_typing(c)->scan; };
  // Like typing, this dereferences the look-up unchecked, so each name or character in the tables
  // below must be a known PC key.
  auto named = [](std::string_view name) { return pc_key_named(name)->scan; };
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    // "KeyQ" becomes 'q', the key's place on a US keyboard, whatever the layout typed.
    return typing(static_cast<char>(code[3] - 'A' + 'a'));
  }
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') return typing(code[5]);
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F' && code[1] >= '1' && code[1] <= '9') {
    const auto key = pc_key_named(code);
    // The test above also lets F13 or F99 through, so this look-up is checked and a missing name
    // gives 0.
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
  if (code == "IntlBackslash") return scan::less_greater;
  // The keypad.
  if (code.size() == 7 && code.substr(0, 6) == "Numpad" && code[6] >= '0' && code[6] <= '9') return keypad_scan(code[6]);
  static constexpr std::array<std::pair<std::string_view, char>, 5> keypad{{
      {"NumpadDivide", '/'}, {"NumpadMultiply", '*'}, {"NumpadSubtract", '-'}, {"NumpadAdd", '+'}, {"NumpadDecimal", '.'},
  }};
  for (const auto& [browser, c] : keypad) {
    if (code == browser) return keypad_scan(c);
  }
  return 0;
}

void read_browser_key(const BrowserKey& k, std::vector<InputEvent>& out) {
  const std::uint8_t scan = pc_scan_code_of(k.code);
  KeyPress press;
  press.scan = scan;
  press.break_key = k.code == "Pause" || k.code == "Cancel" || k.key == "Cancel";
  const bool letter = k.key.size() == 1 && ((k.key[0] >= 'a' && k.key[0] <= 'z') || (k.key[0] >= 'A' && k.key[0] <= 'Z'));
  // Setting bit 0x20 folds capitals: 'C' (0x43) becomes 'c' (0x63), so the rules see one form of
  // each letter.
  press.letter = letter ? static_cast<char>(k.key[0] | 0x20) : 0;
  press.ctrl = k.ctrl;
  press.alt = k.alt;
  // The page keeps the full-screen keys for itself.
  if (apply_key_rules(press, out) != KeyRule::not_covered) return;
  char32_t c = 0;
  if (single_character(k.key, c)) {
    // A character the code page lacks still counts as a key, as in the window.
    const std::uint8_t typed = cp437_from_unicode(c);
    // With neither a code page character nor a scan code the press is dropped; either one alone is
    // enough.
    if (typed != 0 || scan != 0) out.push_back(InputEvent::key(typed, scan));
  } else if (scan != 0 && k.key != "Dead" && k.key != "Process" && k.key != "Unidentified") {
    // Named keys such as ArrowUp can arrive here, with character 0. Shift alone has scan code 0
    // and queues nothing.
    out.push_back(InputEvent::key(0, scan));
  }
}

}  // namespace hv
