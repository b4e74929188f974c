#pragma once

#include "services/platform.h"

namespace ringsweep {

// Readies the services on `platform` before the program's logic starts: all
// pages blank, text mode, and the break key turned off for the run.
void start_run(Platform& platform);

}  // namespace ringsweep
