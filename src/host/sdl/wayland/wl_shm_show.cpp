#include "host/sdl/wayland/wl_shm_show.hpp"

#include <SDL_syswm.h>
#include <SDL_vulkan.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "seam/framebuffer.hpp"

namespace hv {

namespace {

// Enough for a compositor that holds the one shown until the next comes.
constexpr std::size_t most_buffers = 2;
// The changes of this many showings are kept, to bring a buffer held meanwhile up to date.
constexpr std::size_t kept_showings = 4;

struct Buffer {
  wl_buffer* buffer = nullptr;
  std::uint32_t* data = nullptr;
  std::size_t bytes = 0;
  int w = 0, h = 0;
  bool busy = false;  // the compositor may read it
  std::uint64_t showing = 0;  // the picture of that showing is in it; 0: none yet
};

void released(void* data, wl_buffer* /*buffer*/) { static_cast<Buffer*>(data)->busy = false; }
const wl_buffer_listener buffer_listener = {released};

void drop(Buffer& b) {
  if (b.buffer != nullptr) wl_buffer_destroy(b.buffer);
  if (b.data != nullptr) munmap(b.data, b.bytes);
  b = Buffer{};
}

}  // namespace

struct WaylandShow::W {
  SDL_Window* window = nullptr;
  wl_display* display = nullptr;
  wl_surface* parent = nullptr;  // SDL's
  // Our own objects get their events here, apart from SDL's.
  wl_event_queue* queue = nullptr;
  wl_display* display_wrapper = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_subcompositor* subcompositor = nullptr;
  wl_shm* shm = nullptr;
  bool xrgb = false;
  // The picture goes to a surface of our own over SDL's, which SDL then never sees
  // committed but at a new size: SDL asks for a frame callback and damages all of its
  // surface after every frame, which would ride on each of our showings (a repaint of
  // the whole window and one more wake-up each).
  wl_surface* surface = nullptr;
  wl_subsurface* subsurface = nullptr;
  // SDL's surface holds this, black, never mapped here: it only gives the window its
  // size and takes the pointer.
  wl_buffer* backdrop = nullptr;
  int backdrop_w = 0, backdrop_h = 0;
  std::vector<std::unique_ptr<Buffer>> buffers;
  // Of another size: let go of once a buffer of the new size is shown.
  std::vector<std::unique_ptr<Buffer>> retired;
  Buffer* drawing = nullptr;  // taken for the next showing
  Buffer* shown = nullptr;  // holds the picture as last shown
  std::uint64_t showings = 0;
  struct Showing {
    std::array<Rect, Framebuffer::max_dirty> rects{};
    std::size_t n = 0;
  };
  std::array<Showing, kept_showings> changed{};
  int scale = 1;  // buffer pixels per surface unit

  ~W();
  bool open(SDL_Window* window);
  Buffer* make(int w, int h);
  bool show_backdrop(int w, int h);
  Buffer* take_free();
  void bring_up_to_date(Buffer& b);

  static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version);
  static void global_remove(void*, wl_registry*, std::uint32_t) {}
  static void format(void* data, wl_shm* shm, std::uint32_t f);
  static constexpr wl_registry_listener registry_listener = {global, global_remove};
  static constexpr wl_shm_listener shm_listener = {format};
};

void WaylandShow::W::global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                            std::uint32_t version) {
  W& w = *static_cast<W*>(data);
  if (std::strcmp(interface, wl_shm_interface.name) == 0 && w.shm == nullptr) {
    w.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, wl_compositor_interface.name) == 0 && w.compositor == nullptr) {
    // Damage in buffer pixels from version 4.
    w.compositor = static_cast<wl_compositor*>(
        wl_registry_bind(registry, name, &wl_compositor_interface, std::min<std::uint32_t>(version, 4)));
  } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0 && w.subcompositor == nullptr) {
    w.subcompositor = static_cast<wl_subcompositor*>(wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
  }
}

void WaylandShow::W::format(void* data, wl_shm* /*shm*/, std::uint32_t f) {
  if (f == WL_SHM_FORMAT_XRGB8888) static_cast<W*>(data)->xrgb = true;
}

WaylandShow::W::~W() {
  for (const auto& b : buffers) drop(*b);
  for (const auto& b : retired) drop(*b);
  if (subsurface != nullptr) wl_subsurface_destroy(subsurface);
  if (surface != nullptr) wl_surface_destroy(surface);
  if (backdrop != nullptr) wl_buffer_destroy(backdrop);
  if (subcompositor != nullptr) wl_subcompositor_destroy(subcompositor);
  if (compositor != nullptr) wl_compositor_destroy(compositor);
  if (shm != nullptr) wl_shm_destroy(shm);
  if (registry != nullptr) wl_registry_destroy(registry);
  if (display_wrapper != nullptr) wl_proxy_wrapper_destroy(display_wrapper);
  if (display != nullptr) wl_display_flush(display);
  if (queue != nullptr) wl_event_queue_destroy(queue);
}

bool WaylandShow::W::open(SDL_Window* sdl_window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdl_window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return false;
  window = sdl_window;
  display = info.info.wl.display;
  parent = info.info.wl.surface;
  if (display == nullptr || parent == nullptr) return false;
  queue = wl_display_create_queue(display);
  display_wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  if (queue == nullptr || display_wrapper == nullptr) return false;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(display_wrapper), queue);
  registry = wl_display_get_registry(display_wrapper);
  if (registry == nullptr) return false;
  wl_registry_add_listener(registry, &registry_listener, this);
  // The globals, then the formats of the one bound.
  if (wl_display_roundtrip_queue(display, queue) < 0 || shm == nullptr || compositor == nullptr ||
      subcompositor == nullptr) {
    return false;
  }
  wl_shm_add_listener(shm, &shm_listener, this);
  if (wl_display_roundtrip_queue(display, queue) < 0 || !xrgb) return false;
  surface = wl_compositor_create_surface(compositor);
  subsurface = wl_subcompositor_get_subsurface(subcompositor, surface, parent);
  // Shown as soon as it is committed; the pointer goes through it to SDL's surface.
  wl_subsurface_set_desync(subsurface);
  wl_region* none = wl_compositor_create_region(compositor);
  wl_surface_set_input_region(surface, none);
  wl_region_destroy(none);
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(sdl_window, &w, &h);
  // Proves that buffers can be made here, and is the first one.
  return make(std::max(w, 1), std::max(h, 1)) != nullptr;
}

namespace {

// Shared memory of that many bytes, or -1.
int shared_memory(std::size_t bytes) {
  const int fd = memfd_create("horavant-window", MFD_CLOEXEC);
  if (fd >= 0 && ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

wl_buffer* shm_buffer(wl_shm* shm, int fd, int w, int h) {
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, w * h * 4);
  wl_buffer* b = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps what it needs of both.
  wl_shm_pool_destroy(pool);
  ::close(fd);
  return b;
}

}  // namespace

bool WaylandShow::W::show_backdrop(int w, int h) {
  if (backdrop != nullptr && backdrop_w == w && backdrop_h == h) return true;
  const int fd = shared_memory(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  if (fd < 0) return false;
  wl_buffer* old = backdrop;
  backdrop = shm_buffer(shm, fd, w, h);
  backdrop_w = w;
  backdrop_h = h;
  wl_surface_attach(parent, backdrop, 0, 0);
  wl_surface_damage(parent, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(parent);
  if (old != nullptr) wl_buffer_destroy(old);
  return true;
}

Buffer* WaylandShow::W::make(int w, int h) {
  auto b = std::make_unique<Buffer>();
  b->w = w;
  b->h = h;
  b->bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
  const int fd = shared_memory(b->bytes);
  if (fd < 0) return nullptr;
  void* data = mmap(nullptr, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) {
    ::close(fd);
    return nullptr;
  }
  b->data = static_cast<std::uint32_t*>(data);
  b->buffer = shm_buffer(shm, fd, w, h);
  wl_buffer_add_listener(b->buffer, &buffer_listener, b.get());
  buffers.push_back(std::move(b));
  return buffers.back().get();
}

Buffer* WaylandShow::W::take_free() {
  const auto free = [&]() -> Buffer* {
    wl_display_dispatch_queue_pending(display, queue);
    if (shown != nullptr && !shown->busy) return shown;
    const auto idle = std::find_if(buffers.begin(), buffers.end(), [](const auto& b) { return !b->busy; });
    return idle != buffers.end() ? idle->get() : nullptr;
  };
  if (Buffer* b = free()) return b;
  if (buffers.size() < most_buffers && !buffers.empty()) {
    if (Buffer* b = make(buffers.front()->w, buffers.front()->h)) return b;
  }
  // Shown again soon after the last time: the compositor lets go of the older one as
  // it takes the newer, which a round trip makes sure of.
  if (wl_display_roundtrip_queue(display, queue) >= 0) {
    if (Buffer* b = free()) return b;
  }
  // Not given back: drawn over all the same, which may show half a change for a moment, never a hang.
  return shown != nullptr ? shown : buffers.empty() ? nullptr : buffers.front().get();
}

void WaylandShow::W::bring_up_to_date(Buffer& b) {
  if (shown == nullptr || &b == shown || b.showing == shown->showing) return;
  const std::size_t pitch = static_cast<std::size_t>(b.w);
  const auto copy = [&](const Rect& r) {
    const int x0 = std::max(r.x0, 0), y0 = std::max(r.y0, 0);
    const int x1 = std::min(r.x1, b.w - 1), y1 = std::min(r.y1, b.h - 1);
    if (x1 < x0) return;
    for (int y = y0; y <= y1; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x0);
      std::memcpy(b.data + at, shown->data + at, static_cast<std::size_t>(x1 - x0 + 1) * 4);
    }
  };
  if (b.showing == 0 || shown->showing - b.showing > kept_showings) {
    copy(Rect{0, 0, b.w - 1, b.h - 1});
  } else {
    for (std::uint64_t s = b.showing + 1; s <= shown->showing; ++s) {
      const Showing& c = changed[s % kept_showings];
      for (std::size_t i = 0; i < c.n; ++i) copy(c.rects[i]);
    }
  }
  b.showing = shown->showing;
}

namespace {

// SDL's surface drawn with the GPU asked for: SDL's own switch, as the user set it (the
// host sets the hint itself, below the environment).
bool gpu_asked_for() {
  const char* accelerated = SDL_getenv("SDL_FRAMEBUFFER_ACCELERATION");
  return accelerated != nullptr && SDL_strcasecmp(accelerated, "0") != 0 &&
         SDL_strcasecmp(accelerated, "false") != 0 && SDL_strcasecmp(accelerated, "software") != 0;
}

}  // namespace

WaylandShow::WaylandShow() = default;

WaylandShow::~WaylandShow() { close(); }

Uint32 WaylandShow::window_flags() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || SDL_strcmp(driver, "wayland") != 0 || gpu_asked_for()) return 0;
  // Beside the program in its build tree, in its own folder under libexec where installed.
  char* base = SDL_GetBasePath();
  if (base == nullptr) return 0;
  const std::string dir = base;
  SDL_free(base);
  for (const std::string& path : {dir + HV_STAND_IN, dir + HV_STAND_IN_INSTALLED "/" HV_STAND_IN}) {
    if (access(path.c_str(), R_OK) == 0 && SDL_Vulkan_LoadLibrary(path.c_str()) == 0) return SDL_WINDOW_VULKAN;
  }
  SDL_ClearError();
  return 0;
}

void WaylandShow::window_made(Uint32 flags) {
  // The window holds the loader for as long as it needs it.
  if ((flags & SDL_WINDOW_VULKAN) != 0) SDL_Vulkan_UnloadLibrary();
}

bool WaylandShow::open(SDL_Window* window) {
  close();
  if (gpu_asked_for()) return false;
  w_ = std::make_unique<W>();
  if (!w_->open(window)) {
    w_.reset();
    return false;
  }
  // Unless the window was made without it (window_flags), SDL made it ready for EGL,
  // and loaded it; it stays loaded, unused: SDL's surface is asked for only if ours
  // fail. (Let go of, it would keep Mesa's LLVM all the same, which never unloads, and
  // leave no way back.)
  return true;
}

void WaylandShow::close() { w_.reset(); }

bool WaylandShow::fresh(int width, int height) {
  if (!w_) return false;
  W& w = *w_;
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (!w.buffers.empty() && (w.buffers.front()->w != width || w.buffers.front()->h != height)) {
    // The one shown stays until the new size is: the surface must never lack its buffer.
    for (auto& b : w.buffers) w.retired.push_back(std::move(b));
    w.buffers.clear();
    w.shown = nullptr;
  }
  w.drawing = w.buffers.empty() ? w.make(width, height) : w.take_free();
  if (w.drawing == nullptr || !w.show_backdrop(width, height)) return false;
  // In SDL's units, as its surface.
  int units_w = 0, units_h = 0;
  SDL_GetWindowSize(w.window, &units_w, &units_h);
  const int scale = units_w > 0 && width % units_w == 0 && height % std::max(units_h, 1) == 0 ? width / units_w : 1;
  if (scale != w.scale) wl_surface_set_buffer_scale(w.surface, scale);
  w.scale = std::max(scale, 1);
  std::fill_n(w.drawing->data, w.drawing->bytes / 4, 0u);
  w.drawing->showing = 0;
  return true;
}

std::uint32_t* WaylandShow::pixels(std::size_t& pitch) {
  if (!w_) return nullptr;
  W& w = *w_;
  if (w.drawing == nullptr) {
    w.drawing = w.take_free();
    if (w.drawing == nullptr) return nullptr;
    w.bring_up_to_date(*w.drawing);
  }
  pitch = static_cast<std::size_t>(w.drawing->w);
  return w.drawing->data;
}

void WaylandShow::show(std::span<const Rect> rects) {
  if (!w_ || w_->drawing == nullptr) return;
  W& w = *w_;
  Buffer& b = *w.drawing;
  wl_surface_attach(w.surface, b.buffer, 0, 0);
  const bool in_buffer = wl_surface_get_version(w.surface) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
  W::Showing& c = w.changed[(w.showings + 1) % kept_showings];
  c.n = 0;
  for (const Rect& r : rects) {
    const int x0 = std::max(r.x0, 0), y0 = std::max(r.y0, 0);
    const int x1 = std::min(r.x1, b.w - 1), y1 = std::min(r.y1, b.h - 1);
    if (x1 < x0 || y1 < y0) continue;
    if (in_buffer) {
      wl_surface_damage_buffer(w.surface, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    } else {
      // Older surfaces take damage in their own units: rounded outward.
      wl_surface_damage(w.surface, x0 / w.scale, y0 / w.scale, x1 / w.scale - x0 / w.scale + 1,
                        y1 / w.scale - y0 / w.scale + 1);
    }
    if (c.n < c.rects.size()) {
      c.rects[c.n++] = Rect{x0, y0, x1, y1};
    } else {
      c.rects[c.rects.size() - 1] = Rect{0, 0, b.w - 1, b.h - 1};  // more than kept: all of it
    }
  }
  wl_surface_commit(w.surface);
  b.busy = true;
  b.showing = ++w.showings;
  w.shown = &b;
  w.drawing = nullptr;
  // Shown in place of those of another size: they can go now.
  for (const auto& old : w.retired) drop(*old);
  w.retired.clear();
  // Sent, and not waited for. No frame callback either: the picture changes when the
  // program's screen does, a few times a second at most, and each answer would wake
  // the program once more.
  wl_display_flush(w.display);
}

int WaylandShow::wait_fd(bool& queued) {
  queued = false;
  if (!w_) return -1;
  if (wl_display_prepare_read(w_->display) != 0) {
    queued = true;
    return -1;
  }
  wl_display_flush(w_->display);
  return wl_display_get_fd(w_->display);
}

void WaylandShow::done_waiting() {
  // What came is read by SDL's next look at its events.
  if (w_) wl_display_cancel_read(w_->display);
}

}  // namespace hv
