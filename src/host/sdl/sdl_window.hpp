// The window that shows the screen: the presenter's canvas is the window itself where
// the X server takes our pixels as they are, buffers of our own on Wayland, else the
// window surface.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "host/letterbox.hpp"
#include "host/presenter.hpp"
#include "host/sdl/sdl_host.hpp"
#include "host/sdl/wayland/wl_shm_show.hpp"
#include "host/sdl/x11/x11_bands.hpp"
#include "seam/framebuffer.hpp"

namespace hv {

class SdlWindow : private Canvas {
 public:
  explicit SdlWindow(const AppIdentity& identity) : identity_(identity) {}
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  ~SdlWindow() override;

  // Creates the window on first use; false (with SDL's reason) when there is no display.
  bool open(int screen_w, int screen_h, std::string& error);
  bool is_open() const { return window_ != nullptr; }

  // Returns the screen pixels carried to the window.
  std::int64_t present(const Framebuffer& fb, bool pointer_shown);
  // Resizes, exposures and full-screen switches.
  void on_window_event(const SDL_WindowEvent& e);
  // Full screen as asked for last (the window system may still be on its way there).
  bool full_screen() const { return want_full_; }
  void set_full_screen(bool on);
  // For a while after a switch: asks again when the window manager's answers to
  // earlier requests, coming late, left the window other than last asked.
  void keep_full_screen(std::int64_t now_ns);
  // When keep_full_screen next has something to look at.
  std::int64_t next_check_ns() const { return checks_left_ > 0 ? next_check_ns_ : INT64_MAX; }

  // Moving the window by the mouse, from a press at (x, y) in the window, to the
  // pointer at (x, y) on the screen.
  void start_drag(int x, int y);
  void drag_to(int x, int y);

  // A mouse position in window coordinates as a screen pixel of the current mode.
  Point to_screen(int x, int y) const;
  Uint32 id() const { return window_ ? SDL_GetWindowID(window_) : 0; }
  SDL_Window* sdl_window() const { return window_; }
  // On Wayland with buffers of our own, the connection to wait on (see WaylandShow).
  int wayland_wait_fd(bool& queued) { return shm_ ? wayland_show_.wait_fd(queued) : (queued = false, -1); }
  void wayland_done_waiting() { wayland_show_.done_waiting(); }

 private:
  void set_icon();
  void align_frame();
  // The window as asked for at the start, or the other program's; nullptr on failure.
  SDL_Window* make_window(Uint32 graphics, std::string& error);
  // Asks the window system for the window's size now; true when it changed.
  bool ask_real_size();
  // The part of the surface that is the window now: the surface may be sized for
  // what SDL expects rather than for what the window is.
  void shown_area(int& w, int& h) const;
  // The window surface as the presenter's canvas.
  bool fresh(Fresh& f) override;
  std::uint32_t* pixels(std::size_t& pitch) override;
  void show(std::span<const Rect> rects) override;
  // Or the window itself, band by band.
  void fresh_bands(Fresh& f) const;
  std::uint32_t* band(const Rect& band, std::size_t& pitch) override;
  void show_band(const Rect& band) override;
  void show_pointer(bool shown) override;
  // The surface changed: the whole picture again.
  void redraw_all();

  const AppIdentity& identity_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the window's, valid until the next resize
  SDL_Surface* staging_ = nullptr;  // for window surfaces that are not 32-bit
  // No surface: the window's pixels go straight to the X server, these their channels.
  bool bands_ = false;
  Uint32 masks_[3]{};
  int real_w_ = 0, real_h_ = 0;  // the window's size, as last asked
  bool want_full_ = false;
  // Without a window manager the window covers its display itself, and comes back here.
  bool covering_ = false;
  int checks_left_ = 0;
  std::int64_t next_check_ns_ = 0;
  SDL_Rect windowed_{};
  SDL_Point drag_from_{}, drag_window_{};
  bool align_frame_ = false;  // placed from the far edges, and the frame not yet known
  SurfaceShow surface_show_;
  // On Wayland: the window's pixels in buffers of our own.
  bool shm_ = false;
  WaylandShow wayland_show_;
  Presenter presenter_{*this};
};

}  // namespace hv
