// The window that shows the screen: its own copy of the last presented picture,
// scaled into the window surface where it changed.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/letterbox.hpp"
#include "host/scaler.hpp"
#include "host/sdl/sdl_host.hpp"
#include "machine/framebuffer.hpp"

namespace hv {

class SdlWindow {
 public:
  explicit SdlWindow(const AppIdentity& identity) : identity_(identity) {}
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  ~SdlWindow();

  // Creates the window on first use; false (with SDL's reason) when there is no display.
  bool open(int screen_w, int screen_h, std::string& error);
  bool is_open() const { return window_ != nullptr; }

  void present(const Framebuffer& fb, bool pointer_shown);
  // Resizes, exposures and full-screen switches.
  void on_window_event(const SDL_WindowEvent& e);
  void toggle_full_screen();

  // A mouse position in window coordinates as a screen pixel of the current mode.
  Point to_screen(int x, int y) const;
  Uint32 id() const { return window_ ? SDL_GetWindowID(window_) : 0; }

 private:
  void set_icon();
  // Takes the (new) window surface and draws the whole picture into it.
  void redraw_all();
  void draw(const Rect& window_rect);
  void update(const Rect& window_rect);

  const AppIdentity& identity_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the window's, valid until the next resize
  SDL_Surface* staging_ = nullptr;  // for window surfaces that are not 32-bit
  bool surface_stale_ = true;
  int screen_w_ = 640, screen_h_ = 480;
  std::vector<std::uint8_t> shown_;  // the picture as last presented
  std::array<std::uint32_t, 16> colours_{};
  Scaler scaler_;
  int pointer_ = -1;  // as last applied: 0 hidden, 1 shown
};

}  // namespace hv
