// What the terminal picture costs per page shown: bytes written and time to
// turn a page into them, over the pages the drawing phase and the replay put
// on view, against a full redraw of every cell.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/shown_pages.h"
#include "control/animation_state.h"
#include "control/run_program.h"
#include "services/platform/terminal_picture.h"
#include "services/start_run.h"

namespace ringsweep {
namespace {

constexpr int replay_passes = 120;

// The pages shown while drawing, and those of the replay after them.
const std::pair<std::vector<Page>, std::vector<Page>>& shown_pages() {
  static const auto pages = pages_of_a_run(replay_passes);
  return pages;
}

// A grid no page gives, so that every cell counts as changed.
CellGrid unlike_any(const TerminalLayout& layout) {
  return CellGrid(layout.columns, layout.rows, Cell{0xff, 0xff});
}

void run_pages(benchmark::State& state, const std::vector<Page>& pages, bool full_redraw) {
  const TerminalLayout layout =
      TerminalLayout::fit(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const CellGrid unlike = unlike_any(layout);
  std::size_t bytes = 0, shown = 0;
  for (auto _ : state) {
    CellGrid on_screen(layout.columns, layout.rows);
    for (const Page& page : pages) {
      CellGrid cells = render_cells(page, layout);
      const std::string out =
          encode_changes(full_redraw ? unlike : on_screen, cells, layout, ColourDepth::direct);
      bytes += out.size();
      ++shown;
      on_screen = std::move(cells);
    }
  }
  state.counters["bytes/page"] = static_cast<double>(bytes) / static_cast<double>(shown);
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kIsRate);
}

void BM_TerminalDrawing(benchmark::State& state) {
  run_pages(state, shown_pages().first, false);
}
void BM_TerminalDrawingFullRedraw(benchmark::State& state) {
  run_pages(state, shown_pages().first, true);
}
void BM_TerminalReplay(benchmark::State& state) {
  run_pages(state, shown_pages().second, false);
}
void BM_TerminalReplayFullRedraw(benchmark::State& state) {
  run_pages(state, shown_pages().second, true);
}

BENCHMARK(BM_TerminalDrawing)->Args({200, 62})->Args({80, 24})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerminalDrawingFullRedraw)
    ->Args({200, 62})
    ->Args({80, 24})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerminalReplay)->Args({200, 62})->Args({80, 24})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerminalReplayFullRedraw)
    ->Args({200, 62})
    ->Args({80, 24})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ringsweep
