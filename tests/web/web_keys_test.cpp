// The browser's key events as PC keyboard entries: the same codes the window gives.
#include "host/web/web_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hv {
namespace {

// Feeds browser key events to read_browser_key and compares the InputEvents it writes with a
// table. A BrowserKey pairs the key's place on the keyboard with what the layout typed there; the
// expected entry pairs a character with a scan code. An empty expected list means that the key
// must give no event at all. The helpers build the two sides of a row, and the loop at the end
// checks them.
struct KeyCase {
  const char* what;
  BrowserKey key;
  std::vector<InputEvent> expected;
};

// Leaves kind at InputEvent's default, which the test compares too. A ch of 0 marks a key without
// a character, told apart by its scan code alone: F1 is 0 with 59.
InputEvent entry(std::uint8_t ch, std::uint8_t scan) {
  InputEvent e;
  e.ch = ch;
  e.scan = scan;
  return e;
}

InputEvent break_request() {
  InputEvent e;
  e.kind = EventKind::break_request;
  return e;
}

// BrowserKey is filled by position: code, typed, then the flags for Ctrl, Alt and Shift.
// Reordering its fields could change what these rows mean and still compile.
BrowserKey key(const char* code, const char* typed) { return BrowserKey{code, typed}; }
BrowserKey shifted(const char* code, const char* typed) { return BrowserKey{code, typed, false, false, true}; }
BrowserKey with_ctrl(const char* code, const char* typed) { return BrowserKey{code, typed, true}; }
BrowserKey with_alt(const char* code, const char* typed) { return BrowserKey{code, typed, false, true}; }

TEST(WebKeys, EntriesAsTheWindowGivesThem) {
  // The typed text is UTF-8 but ch is a single byte: C3 A4 has to come out as 132. Ctrl with a
  // letter gives the letter's number in the alphabet, so C gives 3, with or without Shift.
  const std::vector<KeyCase> cases = {
      {"a letter", key("KeyA", "a"), {entry('a', 30)}},
      {"a capital", shifted("KeyA", "A"), {entry('A', 30)}},
      {"German layout: the character from the layout, the scan code from the place", key("KeyY", "z"),
       {entry('z', 21)}},
      {"ae", key("Quote", "\xC3\xA4"), {entry(132, 40)}},
      {"oe", key("Semicolon", "\xC3\xB6"), {entry(148, 39)}},
      {"ue", key("BracketLeft", "\xC3\xBC"), {entry(129, 26)}},
      {"zero", key("Digit0", "0"), {entry('0', 11)}},
      {"space", key("Space", " "), {entry(32, 57)}},
      {"the key beside the left Shift", key("IntlBackslash", "<"), {entry('<', 86)}},
      {"a character the code page lacks still counts", key("KeyE", "\xE2\x82\xAC"), {entry(0, 18)}},
      {"Enter", key("Enter", "Enter"), {entry(13, 28)}},
      {"keypad Enter", key("NumpadEnter", "Enter"), {entry(13, 28)}},
      {"Esc", key("Escape", "Escape"), {entry(27, 1)}},
      {"Backspace", key("Backspace", "Backspace"), {entry(8, 14)}},
      {"Shift+Tab", shifted("Tab", "Tab"), {entry(9, 15)}},
      {"F1", key("F1", "F1"), {entry(0, 59)}},
      {"F10", key("F10", "F10"), {entry(0, 68)}},
      {"F12", key("F12", "F12"), {entry(0, 88)}},
      {"Up", key("ArrowUp", "ArrowUp"), {entry(0, 72)}},
      {"Left", key("ArrowLeft", "ArrowLeft"), {entry(0, 75)}},
      {"Right", key("ArrowRight", "ArrowRight"), {entry(0, 77)}},
      {"Down", key("ArrowDown", "ArrowDown"), {entry(0, 80)}},
      {"Del", key("Delete", "Delete"), {entry(0, 83)}},
      {"keypad digit with Num Lock", key("Numpad7", "7"), {entry('7', 71)}},
      {"keypad digit without Num Lock", key("Numpad7", "Home"), {entry(0, 71)}},
      {"keypad 5 without Num Lock", key("Numpad5", "Clear"), {entry(0, 76)}},
      {"keypad plus", key("NumpadAdd", "+"), {entry('+', 78)}},
      {"keypad comma on a German keyboard", key("NumpadDecimal", ","), {entry(',', 83)}},
      {"Alt+keypad Enter is the page's full screen", with_alt("NumpadEnter", "Enter"), {}},
      {"control letter", with_ctrl("KeyC", "c"), {entry(3, 46)}},
      {"control letter with Shift", BrowserKey{"KeyC", "C", true, false, true}, {entry(3, 46)}},
      {"Ctrl+Break", with_ctrl("Pause", "Cancel"), {break_request()}},
      {"Pause alone", key("Pause", "Pause"), {}},
      {"a dead key types nothing yet", key("Equal", "Dead"), {}},
      {"a modifier alone", key("ShiftLeft", "Shift"), {}},
      {"a key the PC keyboard lacks", key("AudioVolumeUp", "AudioVolumeUp"), {}},
      {"F11 is the page's full screen", key("F11", "F11"), {}},
      {"Alt+Enter is the page's full screen", with_alt("Enter", "Enter"), {}},
  };
  for (const KeyCase& c : cases) {
    std::vector<InputEvent> out;
    read_browser_key(c.key, out);
    // Has to be an ASSERT: it leaves the test before the loop below could index past the end of
    // expected. The rows after it are then not run.
    ASSERT_EQ(out.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].kind, c.expected[i].kind) << c.what;
      EXPECT_EQ(out[i].ch, c.expected[i].ch) << c.what;
      EXPECT_EQ(out[i].scan, c.expected[i].scan) << c.what;
    }
  }
}

}  // namespace
}  // namespace hv
