#include "host/sdl/sdl_window.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>

#include "host/sdl/x11/x11_desktop.hpp"

namespace hv {

namespace {

// Channels of whole bytes can be blended byte by byte.
bool byte_channels(const SDL_PixelFormat* f) {
  if (f->BytesPerPixel != 4) return false;
  const Uint32 masks[] = {f->Rmask, f->Gmask, f->Bmask};
  return std::all_of(std::begin(masks), std::end(masks),
                     [](Uint32 m) { return m == 0xFFu || m == 0xFF00u || m == 0xFF0000u || m == 0xFF000000u; });
}

}  // namespace

SdlWindow::~SdlWindow() {
  if (staging_) SDL_FreeSurface(staging_);
  if (window_) {
    // SDL wakes its own waits with messages to the window sent over a second X
    // connection. Hiding first is a round trip to the server, which lets the last of
    // them arrive before the window is gone: else X may end the process with BadWindow.
    // A window another program destroyed is only told to SDL as hidden: hiding it
    // would wait for an answer that never comes.
    // Another program's window stays as that program has it.
    if (x_window_destroyed()) {
      x_tell_destroyed_window_hidden(window_);
    } else if (identity_.start.foreign == 0) {
      SDL_HideWindow(window_);
    }
    SDL_PumpEvents();
    surface_show_.close();
    wayland_show_.close();
    x_watch_window(nullptr);
    SDL_DestroyWindow(window_);
  }
}

void SdlWindow::set_icon() {
  if (identity_.icon_rgba == nullptr || identity_.icon_size <= 0) return;
  const int n = identity_.icon_size;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(identity_.icon_rgba), n, n, 32,
                                                         n * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

namespace {

// Alt and the left button move a window without a frame, by the window manager.
SDL_HitTestResult drag_with_alt(SDL_Window*, const SDL_Point*, void*) {
  return (SDL_GetModState() & KMOD_ALT) != 0 ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

}  // namespace

SDL_Window* SdlWindow::make_window(Uint32 graphics, std::string& error) {
  const WindowStart& start = identity_.start;
  if (start.foreign != 0) {
    char named[32];
    std::snprintf(named, sizeof named, "0x%lx", start.foreign);
    // SDL would take an id of no window, and X end the process at the first drawing.
    if (!x_window_exists(start.foreign)) {
      error = std::string("there is no window ") + named + " to draw into";
      return nullptr;
    }
    SDL_Window* w = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(start.foreign)));
    if (w == nullptr) error = std::string("cannot draw into the window ") + named + ": " + SDL_GetError();
    return w;
  }
  const int display = start.monitor;
  SDL_Rect usable{0, 0, 640, 480};
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) SDL_GetDisplayBounds(display, &usable);
  WindowSize size = default_window_size(usable.w, usable.h);
  if (start.w > 0) size = {start.w, start.h};
  int x = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(static_cast<unsigned>(display)));
  int y = x;
  if (start.placed) {
    SDL_Rect b{0, 0, 0, 0};
    SDL_GetDisplayBounds(display, &b);
    x = start.from_right ? b.x + b.w - size.w - start.x : b.x + start.x;
    y = start.from_bottom ? b.y + b.h - size.h - start.y : b.y + start.y;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | graphics;
  if (start.on_top) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  if (start.frameless) flags |= SDL_WINDOW_BORDERLESS;
  SDL_Window* w = SDL_CreateWindow(identity_.name.c_str(), x, y, size.w, size.h, flags);
  if (w == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  if (start.frameless) SDL_SetWindowHitTest(w, drag_with_alt, nullptr);
  align_frame_ = start.placed && (start.from_right || start.from_bottom);
  return w;
}

bool SdlWindow::open(int screen_w, int screen_h, std::string& error) {
  const bool made_now = !window_;
  if (!window_) {
    // Made as a window; full screen, when asked for, is switched on below, the same way
    // as by the keys, so that it works without a window manager too.
    // On Wayland, made without EGL where our buffers are to draw it; where that
    // window cannot be had or our buffers cannot draw, made again as SDL makes it.
    const Uint32 light = identity_.start.foreign == 0 ? WaylandShow::window_flags() : 0;
    window_ = make_window(light, error);
    WaylandShow::window_made(light);
    shm_ = window_ && wayland_show_.open(window_);
    if (light != 0 && !shm_) {
      if (window_) SDL_DestroyWindow(window_);
      window_ = make_window(0, error);
      shm_ = window_ && wayland_show_.open(window_);
    }
    if (!window_) return false;
    bands_ = !shm_ && surface_show_.open_bands(window_, masks_[0], masks_[1], masks_[2]);
    // A window nothing can be drawn into would stay empty: no window then.
    if (!bands_ && !shm_ && !SDL_GetWindowSurface(window_)) {
      const std::string why = SDL_GetError();
      error = "no surface to draw into" + (why.empty() ? "" : ": " + why);
      SDL_DestroyWindow(window_);
      window_ = nullptr;
      return false;
    }
    x_watch_window(window_);
    if (identity_.start.foreign != 0) {
      x_watch_foreign_window(window_);
    } else {
      SDL_SetWindowMinimumSize(window_, 320, 240);
      set_icon();
    }
    ask_real_size();
    presenter_.mark_stale();
  }
  presenter_.set_screen(screen_w, screen_h);
  if (made_now && identity_.full_screen) set_full_screen(true);
  return true;
}

std::int64_t SdlWindow::present(const Framebuffer& fb, bool pointer_shown) {
  if (!window_) return 0;
  if (bands_ && surface_show_.refused()) {
    // What was refused may be missing on the screen: all of it again, through a surface.
    bands_ = false;
    presenter_.mark_stale();
  }
  return presenter_.present(fb, pointer_shown);
}

void SdlWindow::redraw_all() {
  presenter_.mark_stale();
  presenter_.redraw_all();
}

bool SdlWindow::fresh(Fresh& f) {
  if (bands_) {
    fresh_bands(f);
    return true;
  }
  if (shm_ && !wayland_show_.fresh(real_w_, real_h_)) {
    // No buffer of the new size: SDL's surface from now on.
    shm_ = false;
    wayland_show_.close();
  }
  if (shm_) {
    masks_[0] = WaylandShow::rmask;
    masks_[1] = WaylandShow::gmask;
    masks_[2] = WaylandShow::bmask;
    fresh_bands(f);
    f.band_pixels = 0;
    return true;
  }
  surface_ = SDL_GetWindowSurface(window_);
  if (!surface_) return false;
  if (staging_ && (staging_->w != surface_->w || staging_->h != surface_->h || byte_channels(surface_->format))) {
    SDL_FreeSurface(staging_);
    staging_ = nullptr;
  }
  if (!byte_channels(surface_->format) && !staging_) {
    staging_ = SDL_CreateRGBSurfaceWithFormat(0, surface_->w, surface_->h, 32, SDL_PIXELFORMAT_XRGB8888);
    if (!staging_) return false;
  }
  SDL_Surface* target = staging_ ? staging_ : surface_;
  for (std::size_t i = 0; i < f.colours.size(); ++i) {
    const Rgb& c = palette()[i];
    f.colours[i] = SDL_MapRGB(target->format, c.r, c.g, c.b);
  }
  f.width = surface_->w;
  f.height = surface_->h;
  shown_area(f.shown_w, f.shown_h);
  SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  return true;
}

std::uint32_t* SdlWindow::pixels(std::size_t& pitch) {
  if (shm_) return wayland_show_.pixels(pitch);
  if (!surface_) return nullptr;
  SDL_Surface* target = staging_ ? staging_ : surface_;
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  pitch = static_cast<std::size_t>(target->pitch / 4);
  return static_cast<std::uint32_t*>(target->pixels);
}

void SdlWindow::show(std::span<const Rect> rects) {
  if (bands_) {
    surface_show_.show_bands();
    return;
  }
  if (shm_) {
    wayland_show_.show(rects);
    return;
  }
  SDL_Surface* target = staging_ ? staging_ : surface_;
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  std::array<SDL_Rect, Framebuffer::max_dirty> srs{};
  int n = 0;
  for (const Rect& r : rects.first(std::min(rects.size(), srs.size()))) {
    SDL_Rect& sr = srs[static_cast<std::size_t>(n++)];
    sr = SDL_Rect{r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1};
    if (staging_) {
      SDL_Rect dr = sr;
      SDL_BlitSurface(staging_, &sr, surface_, &dr);
    }
  }
  // All at once: where SDL shows them, it waits for the X server once per call.
  surface_show_.show(window_, surface_, {srs.data(), static_cast<std::size_t>(n)});
}

void SdlWindow::fresh_bands(Fresh& f) const {
  const auto channel = [](Uint32 mask, std::uint8_t v) { return static_cast<std::uint32_t>(v) << std::countr_zero(mask); };
  for (std::size_t i = 0; i < f.colours.size(); ++i) {
    const Rgb& c = palette()[i];
    f.colours[i] = channel(masks_[0], c.r) | channel(masks_[1], c.g) | channel(masks_[2], c.b);
  }
  f.width = f.shown_w = real_w_;
  f.height = f.shown_h = real_h_;
  f.band_pixels = SurfaceShow::band_pixels();
}

std::uint32_t* SdlWindow::band(const Rect& band, std::size_t& pitch) {
  return surface_show_.band(band.width(), band.height(), pitch);
}

void SdlWindow::show_band(const Rect& band) { surface_show_.put_band(band.x0, band.y0); }

void SdlWindow::show_pointer(bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

bool SdlWindow::ask_real_size() {
  int w = 0, h = 0;
  if (!x_window_size(window_, w, h)) SDL_GetWindowSizeInPixels(window_, &w, &h);
  const bool changed = w != real_w_ || h != real_h_;
  real_w_ = w;
  real_h_ = h;
  return changed;
}

void SdlWindow::shown_area(int& w, int& h) const {
  w = surface_ ? surface_->w : real_w_;
  h = surface_ ? surface_->h : real_h_;
  if (real_w_ > 0 && real_h_ > 0) {
    w = std::min(w, real_w_);
    h = std::min(h, real_h_);
  }
}

void SdlWindow::align_frame() {
  // The window manager puts the frame's top left corner where asked: from the far
  // edges the frame, too, ends where asked, once its size is known.
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0 || top + left + bottom + right <= 0) return;
  align_frame_ = false;
  int x = 0, y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  const WindowStart& start = identity_.start;
  SDL_SetWindowPosition(window_, x - (start.from_right ? left + right : 0), y - (start.from_bottom ? top + bottom : 0));
}

void SdlWindow::on_window_event(const SDL_WindowEvent& e) {
  if (align_frame_ && !want_full_) align_frame();
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      // SDL's idea of the size can differ from the window's (full screen that no
      // window manager carried out): what counts is the window.
      if (ask_real_size() || e.event == SDL_WINDOWEVENT_SIZE_CHANGED) redraw_all();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      // Without a surface nothing is kept to show again: drawn again.
      if (ask_real_size() || presenter_.stale() || bands_) {
        redraw_all();
      } else if (surface_) {
        SDL_UpdateWindowSurface(window_);
      }
      break;
    default: break;
  }
}

void SdlWindow::set_full_screen(bool on) {
  if (!window_ || on == want_full_) return;
  want_full_ = on;
  // The screen saver may run over a window, not over the full screen.
  if (!x_hold_screen_saver(window_, on)) {
    if (on) {
      SDL_DisableScreenSaver();
    } else {
      SDL_EnableScreenSaver();
    }
  }
  if (on && !x_manager_does_full_screen(window_) && SDL_GetCurrentVideoDriver() &&
      std::string(SDL_GetCurrentVideoDriver()) == "x11") {
    // No window manager to ask (a kiosk, a bare X session): the window itself
    // covers its display, and goes back to where it was.
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_Rect b{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &b) == 0) {
      SDL_SetWindowPosition(window_, b.x, b.y);
      SDL_SetWindowSize(window_, b.w, b.h);
      SDL_RaiseWindow(window_);
      covering_ = true;
    }
  } else if (!on && covering_) {
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    covering_ = false;
  } else {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    checks_left_ = 10;
    next_check_ns_ = 0;
  }
  ask_real_size();
  redraw_all();
}

void SdlWindow::keep_full_screen(std::int64_t now_ns) {
  if (!window_ || covering_ || checks_left_ <= 0 || now_ns < next_check_ns_) return;
  --checks_left_;
  next_check_ns_ = now_ns + 200'000'000;
  const int state = x_full_screen_state(window_);
  if (state < 0 || (state == 1) == want_full_) return;
  if (((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) != want_full_) {
    SDL_SetWindowFullscreen(window_, want_full_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  } else {
    x_ask_full_screen(window_, want_full_);
  }
  ask_real_size();
  redraw_all();
}

void SdlWindow::start_drag(int x, int y) {
  if (!window_) return;
  // Where the button went down, which the pointer may have left by now.
  SDL_GetWindowPosition(window_, &drag_window_.x, &drag_window_.y);
  drag_from_ = {drag_window_.x + x, drag_window_.y + y};
}

void SdlWindow::drag_to(int x, int y) {
  if (!window_ || want_full_) return;
  SDL_SetWindowPosition(window_, drag_window_.x + x - drag_from_.x, drag_window_.y + y - drag_from_.y);
}

Point SdlWindow::to_screen(int x, int y) const {
  if (!window_) return {};
  // Mouse positions are in window points; the picture is placed in pixels.
  int pw = 0, ph = 0, ww = 0, wh = 0;
  SDL_GetWindowSizeInPixels(window_, &pw, &ph);
  SDL_GetWindowSize(window_, &ww, &wh);
  if (ww > 0 && wh > 0) {
    x = static_cast<int>(static_cast<long long>(x) * pw / ww);
    y = static_cast<int>(static_cast<long long>(y) * ph / wh);
  }
  // Where the picture is shown now, or where it will be once it is redrawn.
  int w = pw, h = ph;
  if (real_w_ > 0 && real_h_ > 0) {
    w = real_w_;
    h = real_h_;
  }
  return presenter_.to_screen(w, h, x, y);
}

}  // namespace hv
