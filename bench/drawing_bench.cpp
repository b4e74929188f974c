// How long the animation's own work takes when nothing waits: the whole
// drawing phase, and one frame step.

#include <benchmark/benchmark.h>

#include "bench/quiet_platform.h"
#include "control/animation_state.h"
#include "control/frame_step.h"
#include "control/run_program.h"
#include "services/display.h"
#include "services/display_probe.h"
#include "services/start_run.h"

namespace ringsweep {
namespace {

// The 7 priming steps run_program takes before the figures, plus 760 frames of the figures: 767.
constexpr int drawing_frames = 7 + 760;

void BM_DrawingPhase(benchmark::State& state) {
  for (auto _ : state) {
    animation_state = {};
    QuietPlatform platform(drawing_frames);
    start_run(platform);
    // run_program never returns; end_process throws BenchRunEnded instead, and catching it brings
    // control back to the timing loop.
    try {
      run_program();
    } catch (const BenchRunEnded&) {
    }
    benchmark::DoNotOptimize(page_store());
  }
  state.counters["frames/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * drawing_frames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawingPhase)->Unit(benchmark::kMillisecond);

void BM_FrameStep(benchmark::State& state) {
  animation_state = {};
  // Input that in practice never runs out, so frame_step gets empty polls and does not enter
  // replay_loop, which would not return.
  QuietPlatform platform(std::numeric_limits<long>::max());
  start_run(platform);
  select_screen(7, 0, 1, 0);
  // The zeroed page would make the first step copy page 0 onto itself.
  animation_state.page = 1;
  for (auto _ : state) frame_step();
}
BENCHMARK(BM_FrameStep);

}  // namespace
}  // namespace ringsweep
