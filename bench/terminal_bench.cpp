// What the terminal picture costs per page shown: bytes written and time to
// turn a page into them, over the pages the drawing phase and the replay put
// on view, against a full redraw of every cell.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/shown_pages.h"
#include "control/animation_state.h"
#include "control/run_program.h"
#include "services/platform/terminal/canvas/cell_canvas.h"
#if RINGSWEEP_KITTY
#include "services/platform/terminal/canvas/kitty_canvas.h"
#endif
#include "services/platform/common/page_book.h"
#include "services/platform/terminal/canvas/cell_grid.h"
#include "services/platform/terminal/canvas/screen_codes.h"
#include "services/platform/terminal/canvas/sixel_canvas.h"
#include "services/platform/terminal/picture_mode.h"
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
  return CellGrid(layout, Cell{0xff, 0xff});
}

void run_pages(benchmark::State& state, const std::vector<Page>& pages, bool full_redraw) {
  const TerminalLayout layout =
      TerminalLayout::fit(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const CellGrid unlike = unlike_any(layout);
  std::size_t bytes = 0, shown = 0;
  for (auto _ : state) {
    CellGrid on_screen(layout);
    for (const Page& page : pages) {
      CellGrid cells = text_cells::render(page, layout, CellStyle::braille);
      const std::string out = text_cells::encode_changes(
          full_redraw ? unlike : on_screen, cells, layout, CellStyle::braille, ColourDepth::direct);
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
BENCHMARK(BM_TerminalReplay)
    ->Args({200, 62})
    ->Args({80, 24})
    ->Args({318, 81})
    ->Unit(benchmark::kMillisecond);
// A terminal that claims 10000 x 10000 cells: the picture stops growing, so a
// page costs what it does at the largest picture.
BENCHMARK(BM_TerminalReplayFullRedraw)
    ->Args({200, 62})
    ->Args({80, 24})
    ->Args({10000, 10000})
    ->Unit(benchmark::kMillisecond);

// Each output kind through its canvas, as the terminal back-end uses it: the
// page recognised, then turned into bytes. In the replay a canvas reuses what
// it made for a page the first time round, so from the second pass on a page
// costs a look-up; `bytes/page` is what the terminal gets.
enum Kind { braille, blocks, spaces, sixel, kitty };

std::unique_ptr<TerminalCanvas> canvas_of(Kind kind, int columns, int rows) {
  // Cells of 9 x 18 pixels, as a common monospace font at 12 points gives.
  constexpr int cell_width = 9, cell_height = 18;
  switch (kind) {
    case braille:
      return std::make_unique<CellCanvas>(columns, rows, 0, 0, CellStyle::braille,
                                          ColourDepth::direct);
    case blocks:
      return std::make_unique<CellCanvas>(columns, rows, 0, 0, CellStyle::blocks,
                                          ColourDepth::console16);
    case spaces:
      return std::make_unique<CellCanvas>(columns, rows, 0, 0, CellStyle::spaces,
                                          ColourDepth::direct);
    case sixel:
      return std::make_unique<SixelCanvas>(columns, rows, cell_width, cell_height,
                                           ColourDepth::direct);
    case kitty:
      break;
  }
#if RINGSWEEP_KITTY
  return std::make_unique<KittyCanvas>(columns, rows, cell_width, cell_height, ColourDepth::direct);
#else
  return nullptr;
#endif
}

// With `warm`, the canvas has shown every page once before the timing starts,
// as in the replay from its second pass on.
void run_canvas(benchmark::State& state, const std::vector<Page>& pages, bool warm) {
  const auto kind = static_cast<Kind>(state.range(0));
  const int columns = static_cast<int>(state.range(1)), rows = static_cast<int>(state.range(2));
  PageBook book;
  std::unique_ptr<TerminalCanvas> canvas = canvas_of(kind, columns, rows);
  benchmark::DoNotOptimize(canvas->clear().data());
  if (warm) {
    for (const Page& page : pages) benchmark::DoNotOptimize(canvas->draw(page, book.key_of(page)));
  }
  std::size_t bytes = 0, shown = 0;
  for (auto _ : state) {
    if (!warm) {
      state.PauseTiming();
      book = PageBook();
      canvas = canvas_of(kind, columns, rows);
      benchmark::DoNotOptimize(canvas->clear().data());
      state.ResumeTiming();
    }
    for (const Page& page : pages) {
      const std::string_view out = canvas->draw(page, book.key_of(page));
      benchmark::DoNotOptimize(out.data());
      bytes += out.size();
      ++shown;
    }
  }
  state.counters["bytes/page"] = static_cast<double>(bytes) / static_cast<double>(shown);
  // Seconds per page, printed with its unit prefix (us, ms).
  state.counters["time/page"] = benchmark::Counter(
      static_cast<double>(shown), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CanvasDrawing(benchmark::State& state) {
  run_canvas(state, shown_pages().first, false);
}
void BM_CanvasReplay(benchmark::State& state) {
  run_canvas(state, shown_pages().second, true);
}

void canvas_sizes(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"kind", "columns", "rows"});
  for (int kind = braille; kind <= (kitty_images_built ? kitty : sixel); ++kind) {
    for (auto [columns, rows] : {std::pair{80, 24}, {200, 62}, {318, 81}, {10000, 10000}}) {
      bench->Args({kind, columns, rows});
    }
  }
}

BENCHMARK(BM_CanvasDrawing)->Apply(canvas_sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasReplay)->Apply(canvas_sizes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ringsweep
