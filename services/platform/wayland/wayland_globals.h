#pragma once

#include <cstdint>
#include <memory>

#include "services/platform/wayland/wayland_outputs.h"

struct wl_compositor;
struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_subcompositor;
struct wp_viewporter;

namespace ringsweep {

// What the compositor offers that the window is made of, as its registry
// announces it. The toplevel's own globals (xdg_wm_base, the decoration
// manager) are libdecor's to bind: here they are only noted.
class WaylandGlobals {
 public:
  // The globals of `display`, with each output's properties, once the
  // compositor has answered; nothing when it does not answer.
  static std::unique_ptr<WaylandGlobals> collect(wl_display* display);
  WaylandGlobals(const WaylandGlobals&) = delete;
  WaylandGlobals& operator=(const WaylandGlobals&) = delete;
  ~WaylandGlobals();

  // Whether a window with keys can be opened: a surface, shared memory for
  // its buffers, a toplevel role and an input seat.
  bool enough_for_a_window() const { return compositor && shm && seat_name_ && xdg_wm_base; }

  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  // Both or neither: the picture on a surface of its own, over a black one
  // pixel buffer stretched to the window.
  wl_subcompositor* subcompositor = nullptr;
  wp_viewporter* viewporter = nullptr;
  // The first seat announced, bound by whoever takes its events from the
  // start (its capabilities come once, as it is bound).
  wl_seat* bind_seat();
  bool xdg_wm_base = false;
  bool draws_decorations = false;  // server-side, through xdg-decoration
  WaylandOutputs outputs;

 private:
  WaylandGlobals() = default;
  static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version);
  static void global_removed(void* data, wl_registry* registry, std::uint32_t name);

  wl_registry* registry_ = nullptr;
  std::uint32_t seat_name_ = 0, seat_version_ = 0;
};

}  // namespace ringsweep
