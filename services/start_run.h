#pragma once

#include "services/platform.h"

namespace ringsweep {

// Readies the services on `platform` before the program's logic starts: all
// pages blank and text mode.
void start_run(Platform& platform);

}  // namespace ringsweep
