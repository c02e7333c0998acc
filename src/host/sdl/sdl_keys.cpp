/*
 * Joins the two halves of a key press: the scan code is known at the press, the character only
 * with the text event after it. So read remembers the scan code of a key that types text and
 * queues the entry when SDL_TEXTINPUT brings the character, while other keys with a scan code are
 * queued at once with character 0. Modifiers, quitting and the key rules are dealt with before
 * that choice. The waiting state lasts from one event to the next, so events must be read in the
 * order they came.
 */
#include "host/sdl/sdl_keys.hpp"

#include <string_view>

#include "host/key_rules.hpp"
#include "seam/cp437.hpp"
#include "seam/pc_keys.hpp"

namespace hv {

namespace {

// The range LCTRL to RGUI takes in both Ctrl, Shift, Alt and GUI keys, which SDL numbers in a row;
// read queues nothing for these.
bool is_modifier(SDL_Scancode k) {
  return (k >= SDL_SCANCODE_LCTRL && k <= SDL_SCANCODE_RGUI) || k == SDL_SCANCODE_CAPSLOCK ||
         k == SDL_SCANCODE_NUMLOCKCLEAR || k == SDL_SCANCODE_SCROLLLOCK || k == SDL_SCANCODE_MODE ||
         k == SDL_SCANCODE_APPLICATION;
}

// Keys that type a character of the layout, which arrives as text input.
bool types_text(SDL_Scancode k, SDL_Keycode sym, Uint16 mod) {
  // The keypad's operators type with Num Lock on or off, so they are settled before the digits.
  switch (k) {
    case SDL_SCANCODE_KP_DIVIDE:
    case SDL_SCANCODE_KP_MULTIPLY:
    case SDL_SCANCODE_KP_MINUS:
    case SDL_SCANCODE_KP_PLUS: return true;
    default: break;
  }
  // Without Num Lock these act as cursor and editing keys and bring no text; read then queues
  // their scan code at once.
  if ((k >= SDL_SCANCODE_KP_1 && k <= SDL_SCANCODE_KP_0) || k == SDL_SCANCODE_KP_PERIOD) return (mod & KMOD_NUM) != 0;
  // Named keys such as F1 carry the mask bit; Backspace (8), Tab (9), Enter (13) and Esc (27) lie
  // below 32 and Delete is 127, so none of them waits for text.
  return (sym & SDLK_SCANCODE_MASK) == 0 && sym >= 32 && sym != 127;
}

}  // namespace

std::uint8_t pc_scan_code(SDL_Scancode key) {
  // Keys by their place on a US keyboard, named keys by their name.
  static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz";
  // 0 stands last, as in SDL's numbering: SDL_SCANCODE_5 gives index 4 and '5', SDL_SCANCODE_0
  // index 9 and '0'. The keypad runs the same way.
  static constexpr std::string_view digits = "1234567890";
  // Both lookups are dereferenced unchecked, so a character or name given here must be one the key
  // table knows.
  auto typing = [](char c) { return pc_key_typing(c)->scan; };
  auto named = [](std::string_view name) { return pc_key_named(name)->scan; };
  if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) {
    return typing(letters[static_cast<std::size_t>(key - SDL_SCANCODE_A)]);
  }
  if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_0) {
    return typing(digits[static_cast<std::size_t>(key - SDL_SCANCODE_1)]);
  }
  if (key >= SDL_SCANCODE_KP_1 && key <= SDL_SCANCODE_KP_0) {
    return keypad_scan(digits[static_cast<std::size_t>(key - SDL_SCANCODE_KP_1)]);
  }
  switch (key) {
    case SDL_SCANCODE_MINUS: return typing('-');
    case SDL_SCANCODE_EQUALS: return typing('=');
    case SDL_SCANCODE_LEFTBRACKET: return typing('[');
    case SDL_SCANCODE_RIGHTBRACKET: return typing(']');
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH: return typing('\\');
    case SDL_SCANCODE_SEMICOLON: return typing(';');
    case SDL_SCANCODE_APOSTROPHE: return typing('\'');
    case SDL_SCANCODE_GRAVE: return typing('`');
    case SDL_SCANCODE_COMMA: return typing(',');
    case SDL_SCANCODE_PERIOD: return typing('.');
    case SDL_SCANCODE_SLASH: return typing('/');
    case SDL_SCANCODE_SPACE: return typing(' ');
    case SDL_SCANCODE_NONUSBACKSLASH: return scan::less_greater;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return named("Enter");
    case SDL_SCANCODE_ESCAPE: return named("Esc");
    case SDL_SCANCODE_BACKSPACE: return named("Backspace");
    case SDL_SCANCODE_TAB: return named("Tab");
    case SDL_SCANCODE_F1: return named("F1");
    case SDL_SCANCODE_F2: return named("F2");
    case SDL_SCANCODE_F3: return named("F3");
    case SDL_SCANCODE_F4: return named("F4");
    case SDL_SCANCODE_F5: return named("F5");
    case SDL_SCANCODE_F6: return named("F6");
    case SDL_SCANCODE_F7: return named("F7");
    case SDL_SCANCODE_F8: return named("F8");
    case SDL_SCANCODE_F9: return named("F9");
    case SDL_SCANCODE_F10: return named("F10");
    case SDL_SCANCODE_F11: return named("F11");
    case SDL_SCANCODE_F12: return named("F12");
    case SDL_SCANCODE_INSERT: return named("Ins");
    case SDL_SCANCODE_HOME: return named("Home");
    case SDL_SCANCODE_PAGEUP: return named("PgUp");
    case SDL_SCANCODE_DELETE: return named("Del");
    case SDL_SCANCODE_END: return named("End");
    case SDL_SCANCODE_PAGEDOWN: return named("PgDn");
    case SDL_SCANCODE_RIGHT: return named("Right");
    case SDL_SCANCODE_LEFT: return named("Left");
    case SDL_SCANCODE_DOWN: return named("Down");
    case SDL_SCANCODE_UP: return named("Up");
    case SDL_SCANCODE_KP_DIVIDE: return keypad_scan('/');
    case SDL_SCANCODE_KP_MULTIPLY: return keypad_scan('*');
    case SDL_SCANCODE_KP_MINUS: return keypad_scan('-');
    case SDL_SCANCODE_KP_PLUS: return keypad_scan('+');
    case SDL_SCANCODE_KP_PERIOD: return keypad_scan('.');
    default: return 0;
  }
}

KeyReader::HostKey KeyReader::read(const SDL_Event& e, std::vector<InputEvent>& out) {
  if (e.type == SDL_TEXTINPUT) {
    for (const char32_t c : utf8_characters(e.text.text)) {
      // Text without a key press before it (an input method, or a key the system
      // cannot name) still types its character.
      const std::uint8_t scan = waiting_ ? waiting_scan_ : 0;
      // Cleared within the loop: the first character takes the scan code, and further ones of the
      // same text get 0.
      waiting_ = false;
      const std::uint8_t ch = cp437_from_unicode(c);
      if (ch != 0 || scan != 0) out.push_back(InputEvent::key(ch, scan));
    }
    return HostKey::none;
  }
  if (e.type == SDL_KEYUP) {
    if (e.key.keysym.sym == SDLK_q) q_held_ = false;
    // A key that typed nothing (a dead key, or one an input method took) gives no entry.
    if (waiting_ && e.key.keysym.scancode == waiting_key_) waiting_ = false;
    return HostKey::none;
  }
  if (e.type != SDL_KEYDOWN) return HostKey::none;

  // A new press ends the wait for the one before, or its text would go out with the wrong scan
  // code.
  waiting_ = false;
  const SDL_Scancode k = e.key.keysym.scancode;
  const SDL_Keycode sym = e.key.keysym.sym;
  const Uint16 mod = e.key.keysym.mod;
  const bool repeat = e.key.repeat != 0;
  if (is_modifier(k)) return HostKey::none;
  // The desktop's way out, as closing the window: by the key's meaning in the layout.
  // Only a press while the program has the focus: a Q held since before is no request.
  if ((mod & KMOD_CTRL) && !(mod & (KMOD_ALT | KMOD_SHIFT | KMOD_GUI)) && sym == SDLK_q) {
    return q_held_ ? HostKey::none : HostKey::quit;
  }
  const std::uint8_t scan = pc_scan_code(k);
  KeyPress press;
  press.scan = scan;
  press.break_key = k == SDL_SCANCODE_PAUSE || k == SDL_SCANCODE_CANCEL;
  press.letter = sym >= 'a' && sym <= 'z' ? static_cast<char>(sym) : 0;  // control letters have no text
  press.ctrl = (mod & KMOD_CTRL) != 0;
  press.alt = (mod & KMOD_ALT) != 0;
  const KeyRule rule = apply_key_rules(press, out);
  // Holding the key switches once; its repeats are swallowed and not queued.
  if (rule == KeyRule::full_screen) return repeat ? HostKey::none : HostKey::toggle_full_screen;
  if (rule == KeyRule::taken) return HostKey::none;
  if (types_text(k, sym, mod)) {
    // The scan code may be 0 here, for a key that types but has no PC code; its character is then
    // queued alone.
    waiting_ = true;
    waiting_key_ = k;
    waiting_scan_ = scan;
  } else if (scan != 0) {
    out.push_back(InputEvent::key(0, scan));
  }
  return HostKey::none;
}

}  // namespace hv
