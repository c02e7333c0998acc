// What every host does to show the screen: keep its own copy of the last presented
// picture, scale it into the host's canvas (all of it when the canvas is new, else
// only the rectangles where it changed, each on its own), switch the system's pointer, and map a point of the canvas
// back to the screen. The canvas itself is the host's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "host/letterbox.hpp"
#include "host/scaler.hpp"
#include "host/shown_picture.hpp"
#include "seam/framebuffer.hpp"

namespace hv {

// A host's drawing surface, 32-bit pixels with 8-bit channels. It either holds all
// its pixels (pixels()), or none: then each rectangle is drawn into it band by band.
class Canvas {
 public:
  struct Fresh {
    int width = 0, height = 0;  // all of the canvas's pixels
    int shown_w = 0, shown_h = 0;  // the part of it that is seen now
    std::array<std::uint32_t, 16> colours{};  // the palette's colours as canvas pixels
    int band_pixels = 0;  // 0: it holds all its pixels; else the most a band() takes
    bool black = true;  // its pixels are all black; else the presenter blackens the bars beside the picture
  };

  virtual ~Canvas() = default;
  // Takes the canvas afresh, as large as it is now, all black (or as Fresh::black
  // says); false when there is none.
  virtual bool fresh(Fresh& f) = 0;
  // The pixels to draw into and the pixels per row; nullptr when there is no canvas.
  virtual std::uint32_t* pixels(std::size_t& pitch) = 0;
  // For a canvas that holds no pixels: pixels for a band of rows (whatever they hold),
  // the band's first pixel first, pitch pixels per row; what is drawn into them goes
  // at show_band.
  virtual std::uint32_t* band(const Rect& /*band*/, std::size_t& /*pitch*/) { return nullptr; }
  virtual void show_band(const Rect& /*band*/) {}
  // Shows what was drawn into these rectangles of canvas pixels (band by band: all of them went).
  virtual void show(std::span<const Rect> rects) = 0;
  virtual void show_pointer(bool shown) = 0;
  // Where the picture was placed, after each fresh canvas.
  virtual void placed(const Placement&) {}
};

class Presenter {
 public:
  explicit Presenter(Canvas& canvas) : canvas_(canvas) {}

  // The screen's size; a new one is shown afresh at the next present.
  void set_screen(int width, int height);
  // Shows the framebuffer (its dirty rectangles changed since the last call) and
  // returns how many of its pixels were carried to the canvas.
  std::int64_t present(const Framebuffer& fb, bool pointer_shown);
  // The canvas changed (a resize, a new surface): the whole picture is drawn again.
  void redraw_all();
  void mark_stale() { stale_ = true; }
  bool stale() const { return stale_; }
  bool has_picture() const { return !shown_.empty(); }
  int screen_w() const { return screen_w_; }
  int screen_h() const { return screen_h_; }
  // The picture as last presented, one colour number per screen pixel.
  const std::uint8_t* picture() const { return shown_.data(); }

  // The screen pixel under a canvas pixel, where the picture is shown now, or where
  // it will be on a canvas of canvas_w x canvas_h once it is redrawn.
  Point to_screen(int canvas_w, int canvas_h, int x, int y) const;

 private:
  // Adds r to the first n rectangles, as one with any it touches; returns their count.
  static std::size_t add_touching(std::array<Rect, Framebuffer::max_dirty>& rects, std::size_t n, Rect r);
  void draw(std::span<const Rect> canvas_rects);
  void draw_in_bands(const Rect& canvas_rect);
  void blacken_bars(const Canvas::Fresh& f);

  Canvas& canvas_;
  int screen_w_ = 640, screen_h_ = 480;
  bool stale_ = true;  // the canvas needs the whole picture
  ShownPicture shown_;
  std::array<std::uint32_t, 16> colours_{};
  int band_pixels_ = 0;
  Scaler scaler_;
  int pointer_ = -1;  // as last shown: 0 hidden, 1 shown, -1 not yet known
};

}  // namespace hv
