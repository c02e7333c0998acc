// Shows rectangles of a window surface. SDL's own update waits for the X server's
// answer after every call, which costs the process a sleep and a wake-up each time:
// small updates on X11 go here instead, the pixels in the requests themselves, and
// nothing waits. Large ones, and whatever cannot go this way (another video driver,
// pixels laid out other than the window's), go through SDL.
//
// A window whose pixels are 32-bit TrueColor (or DirectColor) with 8-bit channels
// needs no surface at all: the X server holds its pixels, and each rectangle goes to
// it in bands from a small buffer of ours.
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace hv {

// The serials of the latest updates sent, so that an X error on one of them is known
// for ours. An error comes back within a few passes, well before the oldest of these
// is overwritten.
class SentUpdates {
 public:
  // A new entry from the request first on; end() sets where it stops.
  void begin(unsigned long first);
  void end(unsigned long end);
  // An X error on the request with this serial: true when it was one of these
  // updates, which then stop (refused() from then on).
  bool refuse(unsigned long serial);
  bool refused() const { return refused_; }

 private:
  struct Serials {
    unsigned long first = 0, end = 0;
  };
  std::array<Serials, 16> sent_{};
  std::size_t next_ = 0;
  bool refused_ = false;
};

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

  // Whether the window's pixels can go without a surface; the masks of its channels then.
  bool open_bands(SDL_Window* window, Uint32& rmask, Uint32& gmask, Uint32& bmask);
  // Pixels for a band of w x h (whatever they hold), pitch per row (w); nullptr when
  // the band is too large.
  std::uint32_t* band(int w, int h, std::size_t& pitch);
  // Sends the band's pixels to the window at (x, y); show_bands sends all that was put.
  void put_band(int x, int y);
  void show_bands();
  // The X server refused one of these updates: from then on only a surface will do.
  bool refused() const { return sent_->refused(); }
  // The most pixels a band takes.
  static int band_pixels();

 private:
  struct X;
  // Told of the X errors (x_watch_updates), which may come back until the
  // connection closes, after this is gone.
  std::shared_ptr<SentUpdates> sent_ = std::make_shared<SentUpdates>();
  std::unique_ptr<X> x_;
  std::vector<std::uint32_t> band_;
  int band_w_ = 0, band_h_ = 0;
  bool showing_ = false;  // bands were put since the last show_bands
  bool given_up_ = false;  // the X server refused it once: SDL only from then on
};

}  // namespace hv
