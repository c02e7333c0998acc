// The state of the emulated machine that the platform's operations share.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/framebuffer.hpp"
#include "platform/host.hpp"

namespace hv {

struct Key {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
};

struct Machine {
  Host* host = nullptr;
  Framebuffer fb;
  int mode = 0;         // 16 or 18 once a mode is set
  int char_height = 14;
  int text_x = 0;       // left edge of the next cell
  int text_y = 13;      // bottom pixel row of the next cell
  bool pointer_shown = false;

  std::deque<Key> keys;  // the keyboard queue, oldest first
  int mouse_x = 0, mouse_y = 0;
  std::uint8_t mouse_buttons = 0;
  bool break_requested = false;

  // For telling an idle polling loop from one that draws.
  std::uint64_t keys_taken = 0;
  bool last_yield_empty = false;
  std::uint64_t version_at_yield = 0;
  std::uint64_t keys_taken_at_yield = 0;
  bool pointer_at_yield = false;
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

inline void hide_pointer() { machine().pointer_shown = false; }
inline void show_pointer() { machine().pointer_shown = true; }

}  // namespace hv
