#pragma once

#include <chrono>

namespace ringsweep {

// Lets `duration` of real time pass while sleeping; the picture stays on view.
void pause_for(std::chrono::milliseconds duration);

}  // namespace ringsweep
