#pragma once

#include "services/platform.h"

namespace ringsweep {

// The platform the run goes to, kept for the service implementations. It is
// set once as the run starts and never changes.
void hold_platform(Platform& platform);
Platform& platform();

}  // namespace ringsweep
