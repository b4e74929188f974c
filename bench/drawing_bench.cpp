// How long the animation's own work takes when nothing waits: the whole
// drawing phase, and one frame step.

#include <benchmark/benchmark.h>

#include "control/animation_state.h"
#include "control/frame_step.h"
#include "control/run_program.h"
#include "services/display.h"
#include "services/platform.h"
#include "services/run_end.h"

namespace ringsweep {
namespace {

struct RunEnded {};

// Shows nothing, never waits; its input ends after `polls` empty polls.
class CountingPlatform final : public Platform {
 public:
  explicit CountingPlatform(long polls) : polls_left_(polls) {}
  void write_line(std::string_view) override {}
  void clear_text() override {}
  void open_display() override {}
  void show(const Page& page) override { benchmark::DoNotOptimize(page.data()); }
  KeyPoll poll_key() override {
    if (polls_left_-- > 0) return {};
    return {KeyPoll::Kind::end_of_input, {}};
  }
  void pause_for(std::chrono::milliseconds) override {}
  [[noreturn]] void end_process(int, std::string_view) override { throw RunEnded{}; }

 private:
  long polls_left_;
};

constexpr int drawing_frames = 7 + 760;

void BM_DrawingPhase(benchmark::State& state) {
  for (auto _ : state) {
    animation_state = {};
    CountingPlatform platform(drawing_frames);
    start_run(platform);
    try {
      run_program();
    } catch (const RunEnded&) {
    }
    benchmark::DoNotOptimize(page_store());
  }
  state.counters["frames/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * drawing_frames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawingPhase)->Unit(benchmark::kMillisecond);

void BM_FrameStep(benchmark::State& state) {
  animation_state = {};
  CountingPlatform platform(std::numeric_limits<long>::max());
  start_run(platform);
  select_screen(7, 0, 1, 0);
  animation_state.page = 1;
  for (auto _ : state) frame_step();
}
BENCHMARK(BM_FrameStep);

}  // namespace
}  // namespace ringsweep
