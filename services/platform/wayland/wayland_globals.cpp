/*
 * Gathers the compositor's globals by matching the interface names its registry announces.
 * collect() passes the new object as the listener's data, so the callbacks fill its fields while
 * the two roundtrips run. Outputs go to their own collection, and the seat is only noted by name
 * and version until bind_seat() binds it through the same registry.
 */
#include "services/platform/wayland/wayland_globals.h"

#include <viewporter-client-protocol.h>
#include <wayland-client.h>
#include <xdg-output-unstable-v1-client-protocol.h>

#include <algorithm>
#include <string_view>

namespace ringsweep {

std::unique_ptr<WaylandGlobals> WaylandGlobals::collect(wl_display* display) {
  std::unique_ptr<WaylandGlobals> globals(new WaylandGlobals());
  // Static, because libwayland keeps the pointer to the listener rather than a copy.
  static const wl_registry_listener listener = {&WaylandGlobals::global,
                                                &WaylandGlobals::global_removed};
  globals->registry_ = wl_display_get_registry(display);
  wl_registry_add_listener(globals->registry_, &listener, globals.get());
  // The globals, then what each output and its logical size say.
  if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) return nullptr;
  return globals;
}

// The registry goes after the objects bound through it. A seat from bind_seat() is not destroyed
// here.
WaylandGlobals::~WaylandGlobals() {
  if (viewporter) wp_viewporter_destroy(viewporter);
  if (subcompositor) wl_subcompositor_destroy(subcompositor);
  if (shm) wl_shm_destroy(shm);
  if (compositor) wl_compositor_destroy(compositor);
  if (registry_) wl_registry_destroy(registry_);
}

void WaylandGlobals::global(void* data, wl_registry* registry, std::uint32_t name,
                            const char* interface, std::uint32_t version) {
  auto* self = static_cast<WaylandGlobals*>(data);
  const std::string_view named(interface);
  // Binding above the announced version is a protocol error: with `highest` 4, an offer of 6 binds
  // 4 and an offer of 3 binds 3.
  const auto bind = [&](const wl_interface* wanted, std::uint32_t highest) {
    return wl_registry_bind(registry, name, wanted, std::min(version, highest));
  };
  // The null check keeps the first global of a kind; a second would overwrite the pointer and leak
  // its proxy.
  if (named == wl_compositor_interface.name && !self->compositor) {
    // Version 3 sets a buffer scale.
    self->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  } else if (named == wl_shm_interface.name && !self->shm) {
    self->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (named == wl_subcompositor_interface.name && !self->subcompositor) {
    self->subcompositor = static_cast<wl_subcompositor*>(bind(&wl_subcompositor_interface, 1));
  } else if (named == wp_viewporter_interface.name && !self->viewporter) {
    self->viewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
  } else if (named == wl_seat_interface.name && !self->seat_name_) {
    self->seat_name_ = name;
    self->seat_version_ = version;
  } else if (named == wl_output_interface.name) {
    self->outputs.add(registry, name, version);
  } else if (named == zxdg_output_manager_v1_interface.name) {
    self->outputs.take_manager(
        static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 2)));
  } else if (named == "xdg_wm_base") {
    self->xdg_wm_base = true;
  } else if (named == "zxdg_decoration_manager_v1") {
    self->draws_decorations = true;
  }
}

// Needs a noted seat, which enough_for_a_window() checks. A seat announced at version 7 is bound
// at 5.
wl_seat* WaylandGlobals::bind_seat() {
  // Version 4 tells the key repeat's rate; 5 has the release requests.
  return static_cast<wl_seat*>(wl_registry_bind(registry_, seat_name_, &wl_seat_interface,
                                                std::min<std::uint32_t>(seat_version_, 5)));
}

// The event carries only a number, not an interface, so outputs is handed each one, whatever kind
// of global it named.
void WaylandGlobals::global_removed(void* data, wl_registry*, std::uint32_t name) {
  static_cast<WaylandGlobals*>(data)->outputs.remove(name);
}

}  // namespace ringsweep
