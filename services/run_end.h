#pragma once

namespace ringsweep {

// Ends the run: the display and the terminal back as they were at start, exit
// status 0.
[[noreturn]] void end_run();

// Ends the run when a service is handed a value outside its range: the display
// put back, the message on standard error, exit status 1.
[[noreturn]] void illegal_function_call();

}  // namespace ringsweep
