#pragma once

namespace ringsweep {

// The entry of the animation: sets up the display and the shared state, primes
// the page rotation and hands over to the figures. Never returns.
[[noreturn]] void run_program();

}  // namespace ringsweep
