// Keyboard events as SDL delivers them, turned into keyboard queue entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/sdl/sdl_keys.hpp"

namespace hv::test {
namespace {

// Feeds hand-made SDL events to a KeyReader and compares what comes out with expected strings, so
// no window or keyboard is needed. Small builders make key-down, key-up and text events, and
// entries() runs a list of them through one new reader and prints the resulting queue. Order
// within a list matters: a key that types a character is followed by its text event, and the
// reader joins the two into one entry. Host keys such as full screen and quit come back as return
// values instead, which entries() adds to optional counters.
SDL_Event down(SDL_Scancode k, SDL_Keycode sym, Uint16 mod = 0, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = k;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

// Built from down(), so scancode and symbol match the press; modifiers and the repeat flag stay
// zero.
SDL_Event up(SDL_Scancode k, SDL_Keycode sym) {
  SDL_Event e = down(k, sym);
  e.type = SDL_KEYUP;
  return e;
}

// The event starts zeroed and at most size - 1 bytes are copied, so the text stays terminated even
// if it were cut short.
SDL_Event text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

// The entries as "ch/scan" (or "break"), space separated.
std::string entries(const std::vector<SDL_Event>& events, int* toggles = nullptr, int* quits = nullptr) {
  // One reader serves the whole list, because a key waiting for its text is remembered between
  // calls to read(); a new one per call keeps cases apart.
  KeyReader reader;
  std::vector<InputEvent> out;
  for (const SDL_Event& e : events) {
    const KeyReader::HostKey host_key = reader.read(e, out);
    if (host_key == KeyReader::HostKey::toggle_full_screen && toggles) ++*toggles;
    if (host_key == KeyReader::HostKey::quit && quits) ++*quits;
  }
  std::string s;
  for (const InputEvent& k : out) {
    if (!s.empty()) s += ' ';
    // The conditional binds more loosely than +, so "break" stands alone and every other entry
    // becomes a pair such as "97/30".
    s += k.kind == EventKind::break_request ? "break" : std::to_string(k.ch) + "/" + std::to_string(k.scan);
  }
  return s;
}

// The character comes from the text event and the scan code from the key pressed before it: z
// typed on the physical Y key gives 122 with scan code 21.
TEST(SdlKeys, KeysWithCharactersTakeTheLayoutsTextAndThePhysicalKey) {
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    const char* want;
  };
  // The UTF-8 bytes c3 a4 come out as the single code 132. The euro sign has no such code, so it
  // gives character 0 but keeps its key's 18. A dead key adds no entry, and the composed letter
  // takes the scan code of the later key, 30. Ctrl+C has no text event at all: its 3 is made from
  // the key press.
  const Case cases[] = {
      {"letter", {down(SDL_SCANCODE_A, 'a'), text("a"), up(SDL_SCANCODE_A, 'a')}, "97/30"},
      {"shifted", {down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT), down(SDL_SCANCODE_A, 'a', KMOD_LSHIFT), text("A")}, "65/30"},
      {"umlaut key of a German layout", {down(SDL_SCANCODE_APOSTROPHE, 0xE4), text("\xc3\xa4")}, "132/40"},
      {"o umlaut", {down(SDL_SCANCODE_SEMICOLON, 0xF6), text("\xc3\xb6")}, "148/39"},
      {"u umlaut", {down(SDL_SCANCODE_LEFTBRACKET, 0xFC), text("\xc3\xbc")}, "129/26"},
      {"z on the physical Y key", {down(SDL_SCANCODE_Y, 'z'), text("z")}, "122/21"},
      {"text without a key", {text("\xc3\xa4")}, "132/0"},
      {"space", {down(SDL_SCANCODE_SPACE, ' '), text(" ")}, "32/57"},
      {"digit", {down(SDL_SCANCODE_1, '1'), text("1")}, "49/2"},
      {"AltGr character", {down(SDL_SCANCODE_Q, 'q', KMOD_RALT), text("@")}, "64/16"},
      {"character outside the code page", {down(SDL_SCANCODE_E, 'e', KMOD_RALT), text("\xe2\x82\xac")}, "0/18"},
      {"dead key, then its letter", {down(SDL_SCANCODE_GRAVE, '^'), up(SDL_SCANCODE_GRAVE, '^'), down(SDL_SCANCODE_A, 'a'), text("\xc3\xa2")}, "131/30"},
      {"auto-repeat", {down(SDL_SCANCODE_A, 'a'), text("a"), down(SDL_SCANCODE_A, 'a', 0, true), text("a"), down(SDL_SCANCODE_A, 'a', 0, true), text("a")}, "97/30 97/30 97/30"},
      {"control letter", {down(SDL_SCANCODE_LCTRL, SDLK_LCTRL), down(SDL_SCANCODE_C, 'c', KMOD_LCTRL)}, "3/46"},
      {"keypad digit with NumLock", {down(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM), text("8")}, "56/72"},
      {"keypad digit without NumLock", {down(SDL_SCANCODE_KP_8, SDLK_KP_8)}, "0/72"},
  };
  for (const Case& c : cases) EXPECT_EQ(entries(c.events), c.want) << c.name;
}

// No text event follows these presses, so the entry must come from the key-down alone. Enter,
// Escape, Backspace and Tab still carry their control characters, while modifiers, lock keys and
// Pause by itself leave nothing.
TEST(SdlKeys, KeysWithoutCharactersGiveZeroAndTheirScanCode) {
  struct Case {
    SDL_Scancode key;
    SDL_Keycode sym;
    const char* want;
  };
  for (const Case c : {Case{SDL_SCANCODE_F1, SDLK_F1, "0/59"}, Case{SDL_SCANCODE_F10, SDLK_F10, "0/68"},
                       Case{SDL_SCANCODE_UP, SDLK_UP, "0/72"}, Case{SDL_SCANCODE_LEFT, SDLK_LEFT, "0/75"},
                       Case{SDL_SCANCODE_RIGHT, SDLK_RIGHT, "0/77"}, Case{SDL_SCANCODE_DOWN, SDLK_DOWN, "0/80"},
                       Case{SDL_SCANCODE_HOME, SDLK_HOME, "0/71"}, Case{SDL_SCANCODE_END, SDLK_END, "0/79"},
                       Case{SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, "0/73"}, Case{SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, "0/81"},
                       Case{SDL_SCANCODE_INSERT, SDLK_INSERT, "0/82"}, Case{SDL_SCANCODE_DELETE, SDLK_DELETE, "0/83"},
                       Case{SDL_SCANCODE_RETURN, SDLK_RETURN, "13/28"}, Case{SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, "13/28"},
                       Case{SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, "27/1"}, Case{SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, "8/14"},
                       Case{SDL_SCANCODE_TAB, SDLK_TAB, "9/15"}, Case{SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, ""},
                       Case{SDL_SCANCODE_RCTRL, SDLK_RCTRL, ""}, Case{SDL_SCANCODE_LALT, SDLK_LALT, ""},
                       Case{SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, ""}, Case{SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, ""},
                       Case{SDL_SCANCODE_PAUSE, SDLK_PAUSE, ""}}) {
    EXPECT_EQ(entries({down(c.key, c.sym)}), c.want) << SDL_GetScancodeName(c.key);
  }
}

TEST(SdlKeys, HostKeysAndBreakNeverEnterTheQueue) {
  int toggles = 0;
  EXPECT_EQ(entries({down(SDL_SCANCODE_F11, SDLK_F11), down(SDL_SCANCODE_F11, SDLK_F11, 0, true),
                     down(SDL_SCANCODE_LALT, SDLK_LALT), down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT),
                     down(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT)},
                    &toggles),
            "");
  // Counted are the first F11 and the two Enter keys pressed with Alt.
  EXPECT_EQ(toggles, 3);  // the repeat toggles nothing
  EXPECT_EQ(entries({down(SDL_SCANCODE_LCTRL, SDLK_LCTRL), down(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL)}), "break");
}

// Ctrl+Q by the layout's letter (on AZERTY the physical A key), as desktop programs
// take it; with another modifier, or without Ctrl, it is a key for the program.
TEST(SdlKeys, CtrlQEndsTheProgramAndNeverEntersTheQueue) {
  struct Case {
    const char* name;
    SDL_Event event;
    int quits;
    const char* want;
  };
  // The symbol decides, not the position: physical A with symbol q quits, while physical Q with
  // symbol a gives 1/16, the character from the letter and the scan code from the key. CapsLock
  // does not matter, but Alt or Shift turns the same press into 17/16, q being the 17th letter.
  const Case cases[] = {
      {"Ctrl+Q", down(SDL_SCANCODE_Q, 'q', KMOD_LCTRL), 1, ""},
      {"right Ctrl+Q", down(SDL_SCANCODE_Q, 'q', KMOD_RCTRL), 1, ""},
      {"Ctrl+Q with CapsLock", down(SDL_SCANCODE_Q, 'q', KMOD_LCTRL | KMOD_CAPS), 1, ""},
      {"Ctrl+Q of an AZERTY layout", down(SDL_SCANCODE_A, 'q', KMOD_LCTRL), 1, ""},
      {"Ctrl+A of an AZERTY layout", down(SDL_SCANCODE_Q, 'a', KMOD_LCTRL), 0, "1/16"},
      {"Ctrl+W", down(SDL_SCANCODE_W, 'w', KMOD_LCTRL), 0, "23/17"},
      {"Ctrl+Alt+Q", down(SDL_SCANCODE_Q, 'q', KMOD_LCTRL | KMOD_LALT), 0, "17/16"},
      {"Ctrl+Shift+Q", down(SDL_SCANCODE_Q, 'q', KMOD_LCTRL | KMOD_LSHIFT), 0, "17/16"},
      {"q", down(SDL_SCANCODE_Q, 'q'), 0, ""},  // its character comes as text
  };
  for (const Case& c : cases) {
    // Starts from zero for each case, since entries() only adds to the counter.
    int quits = 0;
    EXPECT_EQ(entries({c.event}, nullptr, &quits), c.want) << c.name;
    EXPECT_EQ(quits, c.quits) << c.name;
  }
}

TEST(SdlKeys, ALostFocusLeavesNoKeyWaitingForItsText) {
  KeyReader reader;
  std::vector<InputEvent> out;
  reader.read(down(SDL_SCANCODE_A, 'a'), out);
  // Forgets the A still waiting for its text; otherwise the b below would be queued with scan code
  // 30.
  reader.release_all();
  reader.read(text("b"), out);  // arrives on its own, from elsewhere
  // Stops here on a mismatch, as out[0] must exist below. A size of one also shows that the
  // abandoned A left no entry.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].ch, 'b');
  EXPECT_EQ(out[0].scan, 0);
}

}  // namespace
}  // namespace hv::test
