// The one state of the emulated machine, with what its runtime and its menu and
// alert library keep: one place, one reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "seam/host.hpp"
#include "seam/framebuffer.hpp"

namespace hv {

struct Key {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
};

// A title of the installed menu bar, as the bar's operations keep it.
struct MenuTitle {
  std::string text;
  int first_column = 0;  // the title covers first_column to end_column - 1
  int end_column = 0;
  int index = 0;  // of the title in the table; entry j has index + j
  std::vector<std::string> entries;
  int longest = 0;  // characters of the longest entry
};

struct MenuState {
  bool installed = false;
  std::uint64_t mode_set = 0;  // the screen mode it was installed on (a count of mode sets)
  std::vector<MenuTitle> titles;
  void (*handler)() = nullptr;
  std::int16_t chosen_index = 0;
};

// Lets a watcher see each modal loop (menu interaction, alert box) begin and end.
enum class Modal { menu, alert };
using ModalWatch = void (*)(Modal modal, bool begins);

// The last print that stayed on its row: printed again in the same place and colours
// while none of its pixels changed, it would write the same pixels.
struct KeptPrint {
  std::string text;
  int x = -1, bottom_y = -1, char_height = 0;
  std::uint8_t fg = 0, bg = 0;
  int width = 0, height = 0;
  std::uint64_t stamp = 0;  // the framebuffer's changes once it was printed
};

struct Machine {
  Host* host = nullptr;
  Framebuffer fb;
  int mode = 0;         // 16 or 18 once a mode is set
  int char_height = 14;
  int text_x = 0;       // left edge of the next cell
  int text_y = 13;      // bottom pixel row of the next cell
  std::uint64_t mode_sets = 0;  // counts set_screen_mode calls
  bool pointer_shown = false;
  bool presented_pointer = false;  // as the host last showed it

  std::deque<Key> keys;  // the keyboard queue, oldest first
  int mouse_x = 0, mouse_y = 0;
  std::uint8_t mouse_buttons = 0;
  // A release of a button pressed in the same poll waits here for the next poll, so
  // that the program sees every press, however quick the click.
  bool release_held = false;
  InputEvent held_release;
  bool break_requested = false;
  bool pausing = false;  // a break request counts only while a pause runs

  // For telling an idle polling loop from one that draws.
  std::uint64_t keys_taken = 0;
  std::uint64_t inputs = 0;  // events taken from the host
  std::uint64_t inputs_at_yield = 0;
  bool last_yield_empty = false;
  std::uint64_t version_at_yield = 0;
  std::uint64_t keys_taken_at_yield = 0;
  bool pointer_at_yield = false;

  KeptPrint kept_print;
  MenuState menu;
  ModalWatch modal_watch = nullptr;
  Showing showing;  // as the program last told the host, for after a menu or a box

  // The item reader: the program's data text and the position of the next item.
  const std::string* item_data = nullptr;
  std::size_t item_position = 0;
};

Machine& machine();

// Starts a fresh machine on the host (all state as before the program's first step).
void attach_host(Host& host);
Host& host();

// Moves pending host input into the keyboard queue and the mouse state.
// Returns true when there was any.
bool take_input();
// Shows the screen to the host if anything changed since it was last shown.
void present_screen();
// Gives the processor to the system once, as a poll does.
void give_processor();

// Takes the oldest key of the queue; false when it is empty.
bool take_key(Key& key);
// Forgets every key typed so far.
void clear_keys();

inline void hide_pointer() { machine().pointer_shown = false; }
inline void show_pointer() { machine().pointer_shown = true; }

}  // namespace hv
