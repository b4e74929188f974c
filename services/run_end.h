#pragma once

#include "services/platform.h"

namespace ringsweep {

// Readies the services on `platform` before the program's logic starts: all
// pages blank, text mode, and the break key turned off for the run.
void start_run(Platform& platform);

// The platform chosen by start_run; for the service implementations.
Platform& platform();

// Ends the run: the display back in its start-up mode, the break key handling
// restored, exit status 0.
[[noreturn]] void end_run();

// Ends the run when a service is handed a value outside its range: the display
// put back, the message on standard error, exit status 1.
[[noreturn]] void illegal_function_call();

}  // namespace ringsweep
