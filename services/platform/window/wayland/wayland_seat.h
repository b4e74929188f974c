#pragma once

namespace ringsweep {

// Whether the Wayland compositor that WAYLAND_DISPLAY names is there and
// offers an input seat. SDL's Wayland driver crashes in its start-up on a
// compositor without one, so it is asked first, on a connection of its own.
bool wayland_compositor_has_seat();

}  // namespace ringsweep
