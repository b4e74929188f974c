/*
 * Passes each pause on to the platform, which does the waiting.
 */
#include "services/pause.h"

#include "services/platform_holder.h"

namespace ringsweep {

void pause_for(std::chrono::milliseconds duration) {
  platform().pause_for(duration);
}

}  // namespace ringsweep
