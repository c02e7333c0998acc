/*
 * Opens a connection of its own, binds the seats announced and notes whether one reports a
 * keyboard, then takes it all down. The callbacks run inside the two round trips and share one
 * Seats on the caller's stack.
 */
#include "host/sdl/wayland/wayland_seat.hpp"

#include <wayland-client.h>

#include <cstring>
#include <vector>

namespace hv {

namespace {

struct Seats {
  std::vector<wl_seat*> seats;
  bool keyboard = false;
};

void on_capabilities(void* data, wl_seat*, uint32_t caps) {
  // Only ever set: one seat with a keyboard is enough, and a later one without must not clear it.
  if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0) static_cast<Seats*>(data)->keyboard = true;
}
// Must be there though it does nothing: libwayland aborts on an event whose listener entry is
// null.
void on_name(void*, wl_seat*, const char*) {}
const wl_seat_listener seat_listener = {on_capabilities, on_name};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  if (std::strcmp(interface, wl_seat_interface.name) != 0) return;
  auto* s = static_cast<Seats*>(data);
  // Version 2 has the seat's name; the capabilities come from version 1 on.
  auto* seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, version < 2 ? version : 2));
  wl_seat_add_listener(seat, &seat_listener, s);
  s->seats.push_back(seat);
}
void on_global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registry_listener = {on_global, on_global_remove};

}  // namespace

std::optional<bool> wayland_seat_has_keyboard() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return std::nullopt;
  Seats s;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, &s);
  // The globals, then each seat's capabilities.
  const bool answered = wl_display_roundtrip(display) >= 0 && wl_display_roundtrip(display) >= 0;
  // The proxies go before their connection, after a failed round trip too.
  for (wl_seat* seat : s.seats) wl_seat_destroy(seat);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  if (!answered) return std::nullopt;
  return s.keyboard;
}

}  // namespace hv
