/*
 * Makes the platform reachable through platform() first, then resets the display.
 */
#include "services/start_run.h"

#include "services/display.h"
#include "services/platform_holder.h"

namespace ringsweep {

void start_run(Platform& chosen) {
  hold_platform(chosen);
  reset_display();
}

}  // namespace ringsweep
