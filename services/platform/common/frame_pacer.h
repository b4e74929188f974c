#pragma once

#include <chrono>

namespace ringsweep {

// Holds each page on view for one display refresh, measured against a
// deadline of its own rather than trusting the display to wait.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FramePacer(double refresh_rate = 60);

  // Called as a page goes on view at `now`: the time until which it stays.
  // Each deadline is one refresh after the previous one, so short work between
  // pages costs no time; once behind, the chain starts again from `now`.
  Clock::time_point hold_until(Clock::time_point now);

  Clock::duration period() const { return period_; }

 private:
  Clock::duration period_;
  Clock::time_point deadline_{};
};

}  // namespace ringsweep
