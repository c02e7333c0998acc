#include "host/sdl/sdl_window.hpp"

#include <algorithm>

#include "host/sdl/sdl_x11.hpp"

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
    if (x_window_destroyed()) {
      x_tell_destroyed_window_hidden(window_);
    } else {
      SDL_HideWindow(window_);
    }
    SDL_PumpEvents();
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

bool SdlWindow::open(int screen_w, int screen_h, std::string& error) {
  const bool made_now = !window_;
  if (!window_) {
    SDL_Rect usable{0, 0, 640, 480};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    // Made as a window; full screen, when asked for, is switched on below, the same way
    // as by the keys, so that it works without a window manager too.
    const WindowSize size = default_window_size(usable.w, usable.h);
    window_ = SDL_CreateWindow(identity_.name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      error = SDL_GetError();
      return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
    x_watch_window(window_);
    set_icon();
    ask_real_size();
    surface_stale_ = true;
  }
  if (screen_w != screen_w_ || screen_h != screen_h_ || shown_.empty()) {
    screen_w_ = screen_w;
    screen_h_ = screen_h;
    shown_.resize(screen_w, screen_h);
    surface_stale_ = true;  // a new picture size: place it afresh
  }
  if (made_now && identity_.full_screen) set_full_screen(true);
  return true;
}

void SdlWindow::present(const Framebuffer& fb, bool pointer_shown) {
  if (!window_) return;
  if (fb.width() != screen_w_ || fb.height() != screen_h_) {
    std::string ignored;
    open(fb.width(), fb.height(), ignored);
  }
  const Rect d = shown_.take(fb, surface_stale_);
  if (surface_stale_) {
    redraw_all();
  } else if (!d.empty()) {
    const Rect r = scaler_.window_rect(d);
    draw(r);
    update(r);
  }
  const int want = pointer_shown ? 1 : 0;
  if (want != pointer_) {
    SDL_ShowCursor(pointer_shown ? SDL_ENABLE : SDL_DISABLE);
    pointer_ = want;
  }
}

void SdlWindow::redraw_all() {
  surface_ = SDL_GetWindowSurface(window_);
  if (!surface_) return;
  surface_stale_ = false;
  if (staging_ && (staging_->w != surface_->w || staging_->h != surface_->h || byte_channels(surface_->format))) {
    SDL_FreeSurface(staging_);
    staging_ = nullptr;
  }
  if (!byte_channels(surface_->format) && !staging_) {
    staging_ = SDL_CreateRGBSurfaceWithFormat(0, surface_->w, surface_->h, 32, SDL_PIXELFORMAT_XRGB8888);
    if (!staging_) return;
  }
  SDL_Surface* target = staging_ ? staging_ : surface_;
  for (std::size_t i = 0; i < colours_.size(); ++i) {
    const Rgb& c = palette()[i];
    colours_[i] = SDL_MapRGB(target->format, c.r, c.g, c.b);
  }
  int w = 0, h = 0;
  shown_area(w, h);
  scaler_.configure(screen_w_, screen_h_, place_picture(w, h, screen_w_, screen_h_));
  SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  const Rect all{0, 0, surface_->w - 1, surface_->h - 1};
  draw(all);
  update(all);
}

void SdlWindow::draw(const Rect& r) {
  if (r.empty() || !surface_) return;
  SDL_Surface* target = staging_ ? staging_ : surface_;
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  scaler_.draw(shown_.data(), colours_, static_cast<std::uint32_t*>(target->pixels),
               static_cast<std::size_t>(target->pitch / 4), r);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (staging_) {
    SDL_Rect sr{r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1};
    SDL_Rect dr = sr;
    SDL_BlitSurface(staging_, &sr, surface_, &dr);
  }
}

void SdlWindow::update(const Rect& r) {
  if (r.empty() || !surface_) return;
  const SDL_Rect sr{r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1};
  SDL_UpdateWindowSurfaceRects(window_, &sr, 1);
}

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

void SdlWindow::on_window_event(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      // SDL's idea of the size can differ from the window's (full screen that no
      // window manager carried out): what counts is the window.
      if (ask_real_size() || e.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        surface_stale_ = true;
        redraw_all();
      }
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      if (ask_real_size() || surface_stale_) {
        surface_stale_ = true;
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
  surface_stale_ = true;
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
  surface_stale_ = true;
  redraw_all();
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
  const Placement p = surface_stale_ ? place_picture(w, h, screen_w_, screen_h_) : scaler_.placement();
  return window_to_screen(p, screen_w_, screen_h_, x, y);
}

}  // namespace hv
