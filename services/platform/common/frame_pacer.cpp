#include "services/platform/common/frame_pacer.h"

#include <algorithm>

namespace ringsweep {

namespace {

// A late page stays half a refresh at least: two such pages in a row fill a
// whole refresh, so the display scans at least one of them out.
constexpr int shortest_hold_parts = 2;  // of a refresh
// The most that pages make up: six refreshes, over twelve pages held half a
// refresh each (at 60 Hz, twelve pages in a tenth of a second rather than two);
// further behind (a process stopped and continued, a desktop that held the
// program), the timeline starts again.
constexpr int refreshes_made_up = 6;

}  // namespace

// A rate outside 20 to 500, or one that is not a number, counts as 60.
FramePacer::FramePacer(double refresh_rate)
    : period_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
          1.0 / (refresh_rate >= 20 && refresh_rate <= 500 ? refresh_rate : 60.0)))) {}

FramePacer::Clock::time_point FramePacer::hold_until(Clock::time_point now) {
  const Clock::time_point next = timeline_ + period_;
  const bool paused = paused_;
  paused_ = false;
  if (!started_ || (paused && next < now) || now - next > refreshes_made_up * period_) {
    started_ = true;
    timeline_ = now + period_;
    return timeline_;
  }
  timeline_ = next;
  if (paused) return next;
  return std::max(next, now + period_ / shortest_hold_parts);
}

}  // namespace ringsweep
