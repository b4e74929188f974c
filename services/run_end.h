#pragma once

namespace ringsweep {

// Ends the run: the display back in its start-up mode, the break key handling
// restored, exit status 0.
[[noreturn]] void end_run();

// Ends the run when a service is handed a value outside its range: the display
// put back, the message on standard error, exit status 1.
[[noreturn]] void illegal_function_call();

// Ignores the break key until the run ends; done once as the run starts.
void turn_break_key_off();

}  // namespace ringsweep
