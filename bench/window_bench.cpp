// The cost of putting one page on view in the window: scaling it to the
// window's size, and the whole show (scale, upload, present; the hold for the
// display refresh sleeps and so counts in wall time only, not in CPU time).

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "services/page_store.h"
#include "services/platform/picture_scaler.h"
#include "services/platform/window.h"

namespace ringsweep {
namespace {

Page busy_page() {
  Page page{};
  for (std::size_t i = 0; i < page.size(); i += 7) page[i] = static_cast<std::uint8_t>(i % 16);
  return page;
}

void BM_ScalePage(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  PictureScaler scaler;
  scaler.resize(width, height);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width * height));
  const Page page = busy_page();
  for (auto _ : state) {
    scaler.scale(page, out.data(), width);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ScalePage)->Args({960, 720})->Args({1440, 1080})->Unit(benchmark::kMicrosecond);

void BM_WindowShow(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no X display (run under xvfb-run)");
    return;
  }
  std::unique_ptr<WindowPlatform> window = WindowPlatform::try_create();
  if (!window) {
    state.SkipWithError("no window could be opened");
    return;
  }
  window->open_display();
  const Page pages[2] = {busy_page(), Page{}};
  int next = 0;
  for (auto _ : state) window->show(pages[next ^= 1]);
}
BENCHMARK(BM_WindowShow)->Unit(benchmark::kMicrosecond)->Iterations(120);

}  // namespace
}  // namespace ringsweep

BENCHMARK_MAIN();
