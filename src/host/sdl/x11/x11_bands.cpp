#include "host/sdl/x11/x11_bands.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>

#include "host/sdl/x11/x11_desktop.hpp"

namespace hv {

namespace {

// Beyond this much the shared memory SDL puts the surface in is worth its wait; below,
// the pixels fit into what a local socket takes without waiting.
constexpr std::int64_t max_bytes = 128 * 1024;

constexpr int native_order = SDL_BYTEORDER == SDL_BIG_ENDIAN ? MSBFirst : LSBFirst;

}  // namespace

void SentUpdates::begin(unsigned long first) { sent_[next_++ % sent_.size()] = {first, first}; }

void SentUpdates::end(unsigned long end) { sent_[(next_ - 1) % sent_.size()].end = end; }

bool SentUpdates::refuse(unsigned long serial) {
  // The bands go through XCB, whose serials have 32 bits: compared in 32 bits.
  const bool ours = std::any_of(sent_.begin(), sent_.end(), [&](const Serials& s) {
    return static_cast<std::uint32_t>(serial - s.first) < static_cast<std::uint32_t>(s.end - s.first);
  });
  refused_ = refused_ || ours;
  return ours;
}

struct SurfaceShow::X {
  explicit X(SentUpdates& updates) : sent(updates) {}
  SentUpdates& sent;
  SDL_Window* window = nullptr;
  Display* d = nullptr;
  Window w = None;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  // Over the surface's own pixels (never its own copy), for the surface it was made for.
  XImage* image = nullptr;
  const void* pixels = nullptr;
  int width = 0, height = 0, pitch = 0;
  bool usable = false;

  bool open(SDL_Window* sdl_window);
  bool fits(SDL_Surface* surface);
  bool fits(const std::vector<std::uint32_t>& band, int w, int h);
  void drop_image();
  void close();
};

bool SurfaceShow::X::open(SDL_Window* sdl_window) {
  window = sdl_window;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr) {
    return false;
  }
  d = info.info.x11.display;
  w = info.info.x11.window;
  // Pixels in the server's byte order go as they are; SDL lays them out that way too.
  if (ImageByteOrder(d) != native_order) return false;
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a)) return false;
  visual = a.visual;
  depth = a.depth;
  XGCValues values{};
  values.graphics_exposures = False;
  sent.begin(NextRequest(d));
  gc = XCreateGC(d, w, GCGraphicsExposures, &values);
  sent.end(NextRequest(d));
  return gc != nullptr;
}

bool SurfaceShow::X::fits(SDL_Surface* s) {
  if (image != nullptr && s->pixels == pixels && s->w == width && s->h == height && s->pitch == pitch) return true;
  drop_image();
  pixels = s->pixels;
  width = s->w;
  height = s->h;
  pitch = s->pitch;
  image = XCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, 0, static_cast<char*>(s->pixels),
                       static_cast<unsigned>(s->w), static_cast<unsigned>(s->h), 32, s->pitch);
  if (image == nullptr) return false;
  // Only pixels laid out exactly as the window's go this way.
  const SDL_PixelFormat* f = s->format;
  if (image->bits_per_pixel != 8 * f->BytesPerPixel || image->red_mask != f->Rmask ||
      image->green_mask != f->Gmask || image->blue_mask != f->Bmask) {
    drop_image();
    return false;
  }
  return true;
}

bool SurfaceShow::X::fits(const std::vector<std::uint32_t>& band, int band_w, int band_h) {
  if (image != nullptr && pixels == band.data() && width == band_w && height == band_h) return true;
  drop_image();
  pixels = band.data();
  width = band_w;
  height = band_h;
  pitch = band_w * 4;
  image = XCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                       reinterpret_cast<char*>(const_cast<std::uint32_t*>(band.data())), static_cast<unsigned>(width),
                       static_cast<unsigned>(height), 32, pitch);
  return image != nullptr;
}

void SurfaceShow::X::drop_image() {
  if (image == nullptr) return;
  image->data = nullptr;  // the surface's or the band's, not the image's
  XDestroyImage(image);
  image = nullptr;
}

void SurfaceShow::X::close() {
  drop_image();
  if (gc != nullptr) XFreeGC(d, gc);
  gc = nullptr;
  usable = false;
}

SurfaceShow::SurfaceShow() { x_watch_updates(sent_); }

SurfaceShow::~SurfaceShow() { close(); }

void SurfaceShow::close() {
  if (x_) x_->close();
  x_.reset();
}

void SurfaceShow::show(SDL_Window* window, SDL_Surface* surface, std::span<const SDL_Rect> rects) {
  const int n = static_cast<int>(rects.size());
  if (sent_->refused() && !given_up_) {
    // What was refused may be missing on the screen: all of it again.
    given_up_ = true;
    close();
    SDL_UpdateWindowSurface(window);
    return;
  }
  const std::int64_t bytes =
      std::accumulate(rects.begin(), rects.end(), std::int64_t{0},
                      [](std::int64_t sum, const SDL_Rect& r) { return sum + static_cast<std::int64_t>(r.w) * r.h; }) *
      surface->format->BytesPerPixel;
  if (!x_ || x_->window != window) {
    close();
    x_ = std::make_unique<X>(*sent_);
    x_->usable = !given_up_ && x_->open(window);
  }
  if (!x_->usable || bytes > max_bytes || !x_->fits(surface)) {
    SDL_UpdateWindowSurfaceRects(window, rects.data(), n);
    return;
  }
  X& x = *x_;
  sent_->begin(NextRequest(x.d));
  for (const SDL_Rect& r : rects) {
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.w, surface->w), y1 = std::min(r.y + r.h, surface->h);
    if (x1 <= x0 || y1 <= y0) continue;
    XPutImage(x.d, x.w, x.gc, x.image, x0, y0, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0));
  }
  sent_->end(NextRequest(x.d));
  // Sent, and not waited for: the server draws them in order with everything else.
  XFlush(x.d);
}

int SurfaceShow::band_pixels() { return static_cast<int>(max_bytes / 4); }

bool SurfaceShow::open_bands(SDL_Window* window, Uint32& rmask, Uint32& gmask, Uint32& bmask) {
  close();
  if (sent_->refused()) return false;
  x_ = std::make_unique<X>(*sent_);
  x_->usable = x_->open(window);
  // DirectColor too: SDL gives its windows of that class an identity ramp, and its
  // surface holds the same pixel values.
  const int c = x_->usable ? x_->visual->c_class : -1;
  if ((c != TrueColor && c != DirectColor) || (x_->depth != 24 && x_->depth != 32)) return false;
  // Whole bytes, 32 bits a pixel: the scaler's pixels as they are.
  const std::vector<std::uint32_t> one(1);
  const bool whole_words = x_->fits(one, 1, 1) && x_->image->bits_per_pixel == 32;
  x_->drop_image();
  const auto byte = [](unsigned long m) { return m == 0xFFu || m == 0xFF00u || m == 0xFF0000u || m == 0xFF000000u; };
  const Visual& v = *x_->visual;
  if (!whole_words || !byte(v.red_mask) || !byte(v.green_mask) || !byte(v.blue_mask)) return false;
  band_.assign(static_cast<std::size_t>(band_pixels()), 0);
  rmask = static_cast<Uint32>(v.red_mask);
  gmask = static_cast<Uint32>(v.green_mask);
  bmask = static_cast<Uint32>(v.blue_mask);
  return true;
}

std::uint32_t* SurfaceShow::band(int w, int h, std::size_t& pitch) {
  if (!x_ || !x_->usable || static_cast<std::size_t>(w) * static_cast<std::size_t>(h) > band_.size()) return nullptr;
  band_w_ = w;
  band_h_ = h;
  pitch = static_cast<std::size_t>(w);
  return band_.data();
}

void SurfaceShow::put_band(int x, int y) {
  X& xs = *x_;
  // Straight from the band, through XCB: no image to make, and its flush only writes,
  // where XFlush also tries to read the connection, a failed read when nothing came.
  // XCB has libX11 send what it holds first, so the order of requests stays.
  xcb_connection_t* c = XGetXCBConnection(xs.d);
  const auto bytes = static_cast<std::uint32_t>(band_w_) * static_cast<std::uint32_t>(band_h_) * 4;
  const xcb_void_cookie_t sent_put = xcb_put_image(
      c, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_drawable_t>(xs.w), static_cast<xcb_gcontext_t>(XGContextFromGC(xs.gc)),
      static_cast<std::uint16_t>(band_w_), static_cast<std::uint16_t>(band_h_), static_cast<std::int16_t>(x),
      static_cast<std::int16_t>(y), 0, static_cast<std::uint8_t>(xs.depth), bytes,
      reinterpret_cast<const std::uint8_t*>(band_.data()));
  // One entry for all of a showing's bands: an error may come back while later ones
  // are still being written.
  if (!showing_) sent_->begin(sent_put.sequence);
  showing_ = true;
  sent_->end(sent_put.sequence + 1ul);
}

void SurfaceShow::show_bands() {
  showing_ = false;
  // Not waited for, as the small updates.
  if (x_ && x_->usable) xcb_flush(XGetXCBConnection(x_->d));
}

}  // namespace hv
