#pragma once

// What the program and the window module it loads agree on.

#include "services/platform.h"

// The module's entry: a window platform, or nullptr when no window can be
// opened on this desktop.
extern "C" ringsweep::Platform* ringsweep_window_platform();

namespace ringsweep {
inline constexpr const char* window_entry_name = "ringsweep_window_platform";
}  // namespace ringsweep
