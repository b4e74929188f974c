#pragma once

#include <memory>

#include "services/platform.h"

namespace ringsweep {

// A window on the desktop that the environment names, from a window module
// loaded only then: the Wayland window's on a compositor, else the X11
// window's. Nothing when there is no desktop, when no module can open a
// window, or when a module or a library it needs cannot be loaded (said on
// standard error).
std::unique_ptr<Platform> load_window_platform();

}  // namespace ringsweep
