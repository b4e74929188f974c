/*
 * Turns a refresh rate into a period and hands out deadlines that far apart.
 */
#include "services/platform/common/frame_pacer.h"

namespace ringsweep {

// A rate outside 20 to 500, or one that is not a number, counts as 60.
FramePacer::FramePacer(double refresh_rate)
    : period_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
          1.0 / (refresh_rate >= 20 && refresh_rate <= 500 ? refresh_rate : 60.0)))) {}

FramePacer::Clock::time_point FramePacer::hold_until(Clock::time_point now) {
  // With a period of 16 and a deadline of 100, a call at 105 gives 116, but one at 120 gives 136.
  const Clock::time_point next = deadline_ + period_;
  deadline_ = next >= now ? next : now + period_;
  return deadline_;
}

}  // namespace ringsweep
