/*
 * Opens a short-lived connection, lets one round trip deliver the registry's announcements to a
 * listener that only sets a flag, and disconnects before giving the answer.
 */
#include "services/platform/window/wayland/wayland_seat.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstring>

namespace ringsweep {

namespace {

void note_global(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
  if (std::strcmp(interface, wl_seat_interface.name) == 0) *static_cast<bool*>(data) = true;
}

void ignore_global_removal(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registry_listener = {note_global, ignore_global_removal};

}  // namespace

bool wayland_compositor_has_seat() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return false;
  bool seat = false;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, &seat);
  // The compositor announces its globals before it answers the round trip, so the flag is settled
  // here; a negative result means the connection failed.
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return answered && seat;
}

}  // namespace ringsweep
