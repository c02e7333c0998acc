// SDL keyboard events as entries of the PC keyboard queue: the scan code from the
// physical key, the character from the layout's text input.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "seam/host.hpp"

namespace hv {

// PC scan code (set 1) of a physical key; 0 for keys the PC keyboard lacks.
std::uint8_t pc_scan_code(SDL_Scancode key);

class KeyReader {
 public:
  enum class HostKey : std::uint8_t { none, toggle_full_screen, quit };

  // Turns one keyboard or text event into queue entries (appended to out). Keys that
  // the host keeps for itself are reported instead and never enqueued.
  HostKey read(const SDL_Event& e, std::vector<InputEvent>& out);
  // Every key is up (the window lost the focus): no key waits for its text any more.
  void release_all() {
    waiting_ = false;
    q_held_ = false;
  }
  // The window has the focus, with the Q key down since before (for another program,
  // perhaps): the X server repeats it as presses, and none of them quits.
  void focus_gained(bool q_down) { q_held_ = q_down; }

 private:
  // A key press whose character comes with the text event that follows it.
  bool waiting_ = false;
  SDL_Scancode waiting_key_ = SDL_SCANCODE_UNKNOWN;
  std::uint8_t waiting_scan_ = 0;
  bool q_held_ = false;  // down since before the focus came, until let go
};

}  // namespace hv
