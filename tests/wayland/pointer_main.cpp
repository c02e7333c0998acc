// A mouse for a wlroots compositor that has none (headless sway), through wlroots'
// virtual pointer protocol:
//
//   hv_wayland_pointer            keeps a pointer on the seat until the compositor ends,
//                                 as a mouse plugged in does, so that clients have one
//   hv_wayland_pointer STEP...    moves and clicks a pointer of its own, and ends once
//                                 the compositor has taken every step
//     to X Y W H                  to X, Y of an output of W x H
//     press left|right            a button down
//     release left|right          a button up
//
// sway's own "seat cursor" commands move the cursor without telling the client under
// a held button, so a drag needs a device. No Debian package ships this protocol's
// client code: its two interfaces are declared here, every request in the protocol's
// order, since a request is sent by its number.
#include <linux/input-event-codes.h>
#include <time.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const wl_interface* no_types[5] = {};

const wl_message pointer_requests[] = {
    {"motion", "uff", no_types},   {"motion_absolute", "uuuuu", no_types}, {"button", "uuu", no_types},
    {"axis", "uuf", no_types},     {"frame", "", no_types},                {"axis_source", "u", no_types},
    {"axis_stop", "uu", no_types}, {"axis_discrete", "uufi", no_types},    {"destroy", "", no_types},
};
const wl_interface pointer_interface = {"zwlr_virtual_pointer_v1", 1, 9, pointer_requests, 0, nullptr};
enum : std::uint32_t { motion_absolute = 1, button = 2, frame = 4, destroy = 8 };

const wl_interface* create_types[] = {&wl_seat_interface, &pointer_interface};
const wl_message manager_requests[] = {{"create_virtual_pointer", "?on", create_types}, {"destroy", "", no_types}};
const wl_interface manager_interface = {"zwlr_virtual_pointer_manager_v1", 1, 2, manager_requests, 0, nullptr};

struct Globals {
  wl_seat* seat = nullptr;
  wl_proxy* manager = nullptr;
};

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto* g = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && g->seat == nullptr) {
    g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, manager_interface.name) == 0) {
    g->manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &manager_interface, 1));
  }
}

void global_remove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registry_listener = {global, global_remove};

std::uint32_t now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

bool number(const char* text, std::uint32_t& out) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 10);
  out = static_cast<std::uint32_t>(v);
  return *text != '\0' && *end == '\0' && v <= 1u << 20;
}

int usage(const char* wrong) {
  std::fprintf(stderr, "hv_wayland_pointer: cannot read \"%s\"; steps: to X Y W H, press|release left|right\n", wrong);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "hv_wayland_pointer: no Wayland compositor to connect to\n");
    return 1;
  }
  Globals g;
  wl_registry_add_listener(wl_display_get_registry(display), &registry_listener, &g);
  wl_display_roundtrip(display);
  if (g.seat == nullptr || g.manager == nullptr) {
    std::fprintf(stderr, "hv_wayland_pointer: the compositor has no %s\n",
                 g.seat == nullptr ? "seat" : "virtual pointers (zwlr_virtual_pointer_manager_v1)");
    return 1;
  }
  wl_proxy* pointer = wl_proxy_marshal_flags(g.manager, 0, &pointer_interface, 1, 0, g.seat, nullptr);
  if (argc == 1) {
    while (wl_display_dispatch(display) != -1) {
    }
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string step = argv[i];
    if (step == "to" && i + 4 < argc) {
      std::uint32_t v[4];
      for (int k = 0; k < 4; ++k) {
        if (!number(argv[i + 1 + k], v[k])) return usage(argv[i + 1 + k]);
      }
      i += 4;
      wl_proxy_marshal_flags(pointer, motion_absolute, nullptr, 1, 0, now_ms(), v[0], v[1], v[2], v[3]);
    } else if ((step == "press" || step == "release") && i + 1 < argc) {
      const std::string which = argv[++i];
      if (which != "left" && which != "right") return usage(argv[i]);
      wl_proxy_marshal_flags(pointer, button, nullptr, 1, 0, now_ms(), static_cast<std::uint32_t>(which == "left" ? BTN_LEFT : BTN_RIGHT),
                             step == "press" ? 1u : 0u);
    } else {
      return usage(argv[i]);
    }
    wl_proxy_marshal_flags(pointer, frame, nullptr, 1, 0);
  }
  wl_proxy_marshal_flags(pointer, destroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
  // Returns once the compositor has read everything before it.
  const bool taken = wl_display_roundtrip(display) != -1;
  wl_display_disconnect(display);
  return taken ? 0 : 1;
}
