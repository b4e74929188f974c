/*
 * Asks for a 1 ms timer while a TimerResolution lives, and sleeps in a loop until a deadline has
 * passed.
 */
#include "services/platform/windows/timer_resolution.h"

// windows.h first: the other Windows headers stand on it.
#include <windows.h>

#include <timeapi.h>

namespace ringsweep::windows {

TimerResolution::TimerResolution() {
  timeBeginPeriod(1);
}

TimerResolution::~TimerResolution() {
  timeEndPeriod(1);
}

void sleep_until(std::chrono::steady_clock::time_point deadline) {
  for (auto now = std::chrono::steady_clock::now(); now < deadline;
       now = std::chrono::steady_clock::now()) {
    // Rounded up: 0.3 ms left would otherwise become Sleep(0) and spin.
    Sleep(static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count()));
  }
}

}  // namespace ringsweep::windows
