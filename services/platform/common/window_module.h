#pragma once

// What the program and the window modules it loads (the Wayland window's,
// the X11 window's) agree on.

#include "services/platform.h"

// Each module's entry: a window platform, or nullptr when no window can be
// opened on this desktop.
extern "C" ringsweep::Platform* ringsweep_window_platform();

namespace ringsweep {
inline constexpr const char* window_entry_name = "ringsweep_window_platform";
}  // namespace ringsweep
