// Shows rectangles of a window surface. SDL's own update waits for the X server's
// answer after every call, which costs the process a sleep and a wake-up each time:
// small updates on X11 go here instead, the pixels in the requests themselves, and
// nothing waits. Large ones, and whatever cannot go this way (another video driver,
// pixels laid out other than the window's), go through SDL.
#pragma once

#include <SDL.h>

#include <memory>
#include <span>

namespace hv {

class SurfaceShow {
 public:
  SurfaceShow();
  ~SurfaceShow();
  SurfaceShow(const SurfaceShow&) = delete;
  SurfaceShow& operator=(const SurfaceShow&) = delete;

  // Shows these rectangles of the window's surface (as SDL_GetWindowSurface gave it last).
  void show(SDL_Window* window, SDL_Surface* surface, std::span<const SDL_Rect> rects);
  // Lets go of what it holds on the X server; before the window goes.
  void close();

 private:
  struct X;
  std::unique_ptr<X> x_;
  bool given_up_ = false;  // the X server refused it once: SDL only from then on
};

// An X error on the request with this serial: true when it was one of these updates,
// which then stop (the next update shows the whole surface through SDL).
bool x_put_refused(unsigned long serial);

}  // namespace hv
