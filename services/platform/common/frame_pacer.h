#pragma once

#include <chrono>

namespace ringsweep {

// Holds each page on view for one display refresh, measured against a
// timeline of its own rather than trusting the display to wait.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FramePacer(double refresh_rate = 60);

  // Called as a page goes on view at `now`: the time until which it stays.
  // Each page's refresh ends one refresh after the previous page's, so short
  // work between pages costs no time. A page that comes late (a wake-up the
  // machine delayed) still stays half a refresh, and the pages after it make
  // the time up, so the drawing keeps to its timeline; once further behind
  // than making up would hide, the timeline starts again from `now`.
  Clock::time_point hold_until(Clock::time_point now);

  // Called as the program pauses of its own accord: the next page's refresh
  // is counted from where the timeline stands if the pause fits in it, from
  // the end of the pause otherwise, and never made up.
  void pausing() { paused_ = true; }

  Clock::duration period() const { return period_; }

 private:
  Clock::duration period_;
  Clock::time_point timeline_{};  // where the last page's refresh ends on the timeline
  bool started_ = false;
  bool paused_ = false;
};

}  // namespace ringsweep
