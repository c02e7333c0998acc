/*
 * Translates SDL keyboard events into input entries that pair a character with a scan code. A key
 * whose character is known at the press gives its entry at once; a key that types a character of
 * the layout is remembered with its scan code until the text input event brings the character. One
 * key at most is waiting, and the next press, its own release or the arriving text ends the wait.
 * Full-screen keys go back to the caller as a result and are not queued.
 */
#include "platform/sdl_keys.hpp"

#include "platform/cp437.hpp"

namespace hv {

namespace {

InputEvent key_entry(std::uint8_t ch, std::uint8_t scan) {
  InputEvent e;
  e.kind = EventKind::key;
  e.ch = ch;
  e.scan = scan;
  return e;
}

bool is_modifier(SDL_Scancode k) {
  // SDL numbers the left and right Ctrl, Shift, Alt and GUI keys in one unbroken run, which this
  // range covers.
  return (k >= SDL_SCANCODE_LCTRL && k <= SDL_SCANCODE_RGUI) || k == SDL_SCANCODE_CAPSLOCK ||
         k == SDL_SCANCODE_NUMLOCKCLEAR || k == SDL_SCANCODE_SCROLLLOCK || k == SDL_SCANCODE_MODE ||
         k == SDL_SCANCODE_APPLICATION;
}

// Keys whose character does not depend on the layout.
std::uint8_t fixed_character(SDL_Scancode k) {
  switch (k) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 13;
    case SDL_SCANCODE_ESCAPE: return 27;
    case SDL_SCANCODE_BACKSPACE: return 8;
    case SDL_SCANCODE_TAB: return 9;
    default: return 0;
  }
}

// Keys that type a character of the layout, which arrives as text input.
bool types_text(SDL_Scancode k, SDL_Keycode sym, Uint16 mod) {
  switch (k) {
    // The keypad operators type their character whatever the state of Num Lock.
    case SDL_SCANCODE_KP_DIVIDE:
    case SDL_SCANCODE_KP_MULTIPLY:
    case SDL_SCANCODE_KP_MINUS:
    case SDL_SCANCODE_KP_PLUS: return true;
    default: break;
  }
  // SDL places keypad 0 after keypad 9, so the range takes in all ten digits. Without Num Lock
  // they type nothing and end up as bare scan codes, like the cursor keys.
  if ((k >= SDL_SCANCODE_KP_1 && k <= SDL_SCANCODE_KP_0) || k == SDL_SCANCODE_KP_PERIOD) return (mod & KMOD_NUM) != 0;
  // SDL sets the mask bit in key codes that stand for no character, such as arrows. The other
  // tests keep out control characters and Delete (127).
  return (sym & SDLK_SCANCODE_MASK) == 0 && sym >= 32 && sym != 127;
}

}  // namespace

// Gives 0 for a key that has no code here; read then makes no entry from the code alone.
std::uint8_t pc_scan_code(SDL_Scancode key) {
  // Ordered by letter, while the codes follow the rows of the keyboard: A is 30, Q is 16.
  static constexpr std::uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                               49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) return letters[key - SDL_SCANCODE_A];
  // SDL places 0 after 9, so 1 gives 2 and 0 gives 11.
  if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_0) return static_cast<std::uint8_t>(2 + (key - SDL_SCANCODE_1));
  if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10) return static_cast<std::uint8_t>(59 + (key - SDL_SCANCODE_F1));
  switch (key) {
    case SDL_SCANCODE_RETURN: return 28;
    case SDL_SCANCODE_ESCAPE: return 1;
    case SDL_SCANCODE_BACKSPACE: return 14;
    case SDL_SCANCODE_TAB: return 15;
    case SDL_SCANCODE_SPACE: return 57;
    case SDL_SCANCODE_MINUS: return 12;
    case SDL_SCANCODE_EQUALS: return 13;
    case SDL_SCANCODE_LEFTBRACKET: return 26;
    case SDL_SCANCODE_RIGHTBRACKET: return 27;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH: return 43;
    case SDL_SCANCODE_SEMICOLON: return 39;
    case SDL_SCANCODE_APOSTROPHE: return 40;
    case SDL_SCANCODE_GRAVE: return 41;
    case SDL_SCANCODE_COMMA: return 51;
    case SDL_SCANCODE_PERIOD: return 52;
    case SDL_SCANCODE_SLASH: return 53;
    case SDL_SCANCODE_NONUSBACKSLASH: return 86;
    case SDL_SCANCODE_F11: return 87;
    case SDL_SCANCODE_F12: return 88;
    case SDL_SCANCODE_INSERT: return 82;
    case SDL_SCANCODE_HOME: return 71;
    case SDL_SCANCODE_PAGEUP: return 73;
    case SDL_SCANCODE_DELETE: return 83;
    case SDL_SCANCODE_END: return 79;
    case SDL_SCANCODE_PAGEDOWN: return 81;
    case SDL_SCANCODE_RIGHT: return 77;
    case SDL_SCANCODE_LEFT: return 75;
    case SDL_SCANCODE_DOWN: return 80;
    case SDL_SCANCODE_UP: return 72;
    case SDL_SCANCODE_KP_DIVIDE: return 53;
    case SDL_SCANCODE_KP_MULTIPLY: return 55;
    case SDL_SCANCODE_KP_MINUS: return 74;
    case SDL_SCANCODE_KP_PLUS: return 78;
    case SDL_SCANCODE_KP_ENTER: return 28;
    // The keypad shares its codes with the cursor keys: keypad 7 and Home are both 71.
    case SDL_SCANCODE_KP_1: return 79;
    case SDL_SCANCODE_KP_2: return 80;
    case SDL_SCANCODE_KP_3: return 81;
    case SDL_SCANCODE_KP_4: return 75;
    case SDL_SCANCODE_KP_5: return 76;
    case SDL_SCANCODE_KP_6: return 77;
    case SDL_SCANCODE_KP_7: return 71;
    case SDL_SCANCODE_KP_8: return 72;
    case SDL_SCANCODE_KP_9: return 73;
    case SDL_SCANCODE_KP_0: return 82;
    case SDL_SCANCODE_KP_PERIOD: return 83;
    default: return 0;
  }
}

// Appends what the event types to out, and reports a key meant for the host itself. The order of
// the tests below matters, since a key may satisfy several of them.
KeyReader::HostKey KeyReader::read(const SDL_Event& e, std::vector<InputEvent>& out) {
  if (e.type == SDL_TEXTINPUT) {
    for (const char32_t c : utf8_characters(e.text.text)) {
      // Text without a key press before it (an input method, or a key the system
      // cannot name) still types its character.
      const std::uint8_t scan = waiting_ ? waiting_scan_ : 0;
      waiting_ = false;
      const std::uint8_t ch = cp437_from_unicode(c);
      // A character outside the code page still reports its key, as character 0 with the scan
      // code; with neither there is nothing to report.
      if (ch != 0 || scan != 0) out.push_back(key_entry(ch, scan));
    }
    return HostKey::none;
  }
  if (e.type == SDL_KEYUP) {
    // A key that typed nothing (a dead key, or one an input method took) gives no entry.
    if (waiting_ && e.key.keysym.scancode == waiting_key_) waiting_ = false;
    return HostKey::none;
  }
  if (e.type != SDL_KEYDOWN) return HostKey::none;

  // A new press drops the key still waiting, so that text arriving later cannot pick up its scan
  // code.
  waiting_ = false;
  const SDL_Scancode k = e.key.keysym.scancode;
  const SDL_Keycode sym = e.key.keysym.sym;
  const Uint16 mod = e.key.keysym.mod;
  const bool repeat = e.key.repeat != 0;
  if (is_modifier(k)) return HostKey::none;
  // Tested before the fixed characters, or Alt+Enter would also be queued as 13. Repeats are
  // swallowed, so holding the key toggles once.
  if (k == SDL_SCANCODE_F11 || ((mod & KMOD_ALT) && (k == SDL_SCANCODE_RETURN || k == SDL_SCANCODE_KP_ENTER))) {
    return repeat ? HostKey::none : HostKey::toggle_full_screen;
  }
  if (k == SDL_SCANCODE_PAUSE || k == SDL_SCANCODE_CANCEL) {
    if (mod & KMOD_CTRL) {
      InputEvent b;
      b.kind = EventKind::break_request;
      out.push_back(b);
    }
    return HostKey::none;
  }
  const std::uint8_t scan = pc_scan_code(k);
  if (const std::uint8_t ch = fixed_character(k)) {
    out.push_back(key_entry(ch, scan));
  } else if ((mod & KMOD_CTRL) && sym >= 'a' && sym <= 'z') {
    // Control letters have no text; the keyboard gives their control codes 1 to 26.
    out.push_back(key_entry(static_cast<std::uint8_t>(sym - 'a' + 1), scan));
  } else if (types_text(k, sym, mod)) {
    waiting_ = true;
    waiting_key_ = k;
    waiting_scan_ = scan;
  } else if (scan != 0) {
    out.push_back(key_entry(0, scan));
  }
  return HostKey::none;
}

}  // namespace hv
