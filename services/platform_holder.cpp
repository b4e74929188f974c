/*
 * Keeps a non-owning pointer to the run's platform; platform() needs hold_platform() first.
 */
#include "services/platform_holder.h"

namespace ringsweep {

namespace {
Platform* held = nullptr;
}  // namespace

void hold_platform(Platform& chosen) {
  held = &chosen;
}

Platform& platform() {
  return *held;
}

}  // namespace ringsweep
