#include "services/pause.h"

#include "services/run_end.h"

namespace ringsweep {

void pause_for(std::chrono::milliseconds duration) {
  platform().pause_for(duration);
}

}  // namespace ringsweep
