#pragma once

#include <memory>

#include "services/platform.h"

namespace ringsweep {

// A window on the desktop that the environment names, from the window module,
// which is loaded only then: nothing when there is no desktop, when the
// module or a library it needs cannot be loaded (said on standard error), or
// when no window can be opened.
std::unique_ptr<Platform> load_window_platform();

}  // namespace ringsweep
