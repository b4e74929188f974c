#pragma once

#include <cstdint>

namespace ringsweep {

// The longest pause the left arrow can reach: 23 doubled eight times. Without
// a bound, doubling a float runs into infinity, from which no halving returns.
inline constexpr float max_delay = 23 * 256;

// Shows pages 1 to 6 on page 0 over and over with a pause before each change.
// Enter or Escape ends the run; never returns.
[[noreturn]] void replay_loop();

// The pause of one replay pass, after acting on one key: the left arrow
// doubles `delay`, the right arrow halves it, Escape ends the run.
void pace_step();

// How many times the countdown from `delay` goes down by 1 before it is no
// longer above 0: at least once, and `delay` rounded up.
std::int64_t countdown_steps(float delay);

}  // namespace ringsweep
