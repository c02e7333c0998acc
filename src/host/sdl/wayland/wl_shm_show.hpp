// Shows a window on Wayland through shared-memory buffers of our own, attached to
// SDL's surface: SDL 2 has no window surface there other than one drawn with the GPU
// (Mesa's EGL), which costs threads, memory and wake-ups for a picture that changes
// once a second. SDL keeps the window itself (its shell, decorations, input).
//
// Where it cannot be had (another video driver, no shared memory, no buffer), or SDL's
// GPU surface is asked for (SDL_FRAMEBUFFER_ACCELERATION=1 or a renderer's name), the
// window stays SDL's, drawn as before.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "seam/geometry.hpp"

namespace hv {

class WaylandShow {
 public:
  WaylandShow();
  ~WaylandShow();
  WaylandShow(const WaylandShow&) = delete;
  WaylandShow& operator=(const WaylandShow&) = delete;

  // The graphics flag for SDL_CreateWindow with which SDL makes its Wayland window
  // without loading EGL: where our buffers are to draw it and the stand-in Vulkan
  // loader installed with the program is found; 0 else, SDL's window as always. Once
  // the window is made, or not: window_made with the same flags. Where our buffers
  // then cannot draw, the window must be made again without them.
  static Uint32 window_flags();
  static void window_made(Uint32 flags);

  // Takes over the presentation of a window just made, when it is on Wayland and a
  // buffer of its size can be made. SDL's window surface must not be asked for then.
  bool open(SDL_Window* window);
  // Lets go of the buffers; before the window goes.
  void close();

  // The channels of the buffers' pixels.
  static constexpr Uint32 rmask = 0xFF0000u, gmask = 0xFF00u, bmask = 0xFFu;
  // A buffer of w x h pixels, all black, to draw the whole picture into; false when
  // none can be made.
  bool fresh(int w, int h);
  // The buffer to draw into, holding the picture as last shown; nullptr when none.
  std::uint32_t* pixels(std::size_t& pitch);
  // Shows the buffer, these rectangles of it changed.
  void show(std::span<const Rect> rects);

  // For a wait on the connection: its descriptor, or -1 with queued true when
  // events are read already and only wait to be handled. After the wait: done_waiting.
  int wait_fd(bool& queued);
  void done_waiting();

 private:
  struct W;
  std::unique_ptr<W> w_;
};

}  // namespace hv
