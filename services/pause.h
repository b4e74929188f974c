#pragma once

#include <chrono>

namespace ringsweep {

// Lets `duration` of real time pass while sleeping; the picture stays on view.
// A person's Enter or Escape ends it early, so that the look that acts on the
// key is not kept waiting by a long pause.
void pause_for(std::chrono::milliseconds duration);

}  // namespace ringsweep
