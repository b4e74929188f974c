// The Wayland window module's one entry point, which the program looks up
// once it has loaded the module.

#include "services/platform/common/window_module.h"
#include "services/platform/wayland/wayland_window.h"

extern "C" ringsweep::Platform* ringsweep_window_platform() {
  return ringsweep::WaylandPlatform::try_create().release();
}
