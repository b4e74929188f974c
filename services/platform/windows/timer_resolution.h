#pragma once

#include <chrono>

namespace ringsweep::windows {

// Windows wakes a sleeping thread on its clock tick, 15.6 ms unless a
// program asks for finer: for the whole run the program asks for 1 ms, so
// that a pause of a few countdown steps lasts what it should.
class TimerResolution {
 public:
  TimerResolution();
  ~TimerResolution();
  TimerResolution(const TimerResolution&) = delete;
  TimerResolution& operator=(const TimerResolution&) = delete;
};

// Sleeps until `deadline` of the steady clock.
void sleep_until(std::chrono::steady_clock::time_point deadline);

}  // namespace ringsweep::windows
