#pragma once

#include <utility>
#include <vector>

#include "bench/quiet_platform.h"
#include "control/animation_state.h"
#include "control/run_program.h"
#include "services/start_run.h"

namespace ringsweep {

// The pages a whole run puts on view: those of the drawing, and those of
// the first `replay_passes` passes of the replay after it.
inline std::pair<std::vector<Page>, std::vector<Page>> pages_of_a_run(int replay_passes) {
  constexpr int drawing_frames = 7 + 760;
  animation_state = {};
  QuietPlatform platform(drawing_frames + 2L * replay_passes, /*keep_pages=*/true);
  start_run(platform);
  try {
    run_program();
  } catch (const BenchRunEnded&) {
  }
  const auto split = platform.shown.end() - replay_passes;
  return {std::vector<Page>(platform.shown.begin(), split),
          std::vector<Page>(split, platform.shown.end())};
}

}  // namespace ringsweep
