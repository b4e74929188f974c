// The cost of putting pages on view in the window: scaling a page to the
// window's size; each way of presenting that SDL offers on this desktop's
// video driver (its software, OpenGL and OpenGL ES renderers, and on X11 the
// window's own framebuffer), over the replay's six pages and over the
// drawing's 767; and the drawing in the real window (on Wayland the
// program's own, with no SDL), held one display refresh a page. Run it on a desktop:
// bench/window_desktops.sh starts an Xvfb and a headless sway at scales 1 and 2 for it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "bench/shown_pages.h"
#include "services/page_store.h"
#include "services/platform/common/frame_pacer.h"
#include "services/platform/common/picture_scaler.h"
#include "services/platform/wayland/wayland_window.h"
#include "services/platform/window/renderer_presenter.h"
#include "services/platform/window/surface_presenter.h"
#include "services/platform/window/window.h"

namespace ringsweep {
namespace {

constexpr int replay_passes = 120;

const std::pair<std::vector<Page>, std::vector<Page>>& shown_pages() {
  static const auto pages = pages_of_a_run(replay_passes);
  return pages;
}

void BM_ScalePage(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  PictureScaler scaler;
  scaler.resize(width, height);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width * height));
  const Page& page = shown_pages().second.front();
  for (auto _ : state) {
    scaler.scale(page, out.data(), width);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ScalePage)
    ->Args({960, 720})
    ->Args({1440, 1080})
    ->Args({1920, 1440})
    ->Unit(benchmark::kMicrosecond);

// The video driver this desktop offers, as the program would choose it.
const char* desktop_driver() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland) return "wayland";
  const char* x11 = std::getenv("DISPLAY");
  if (x11 && *x11) return "x11";
  return nullptr;
}

// The presenter `how` for `window` on `driver`; nothing when there is none.
std::unique_ptr<WindowPresenter> presenter_of(const std::string& how, const char* driver,
                                              SDL_Window* window) {
  if (how == "framebuffer") {
    if (window && std::string_view(driver) == "x11") return SurfacePresenter::create(window);
    return nullptr;
  }
  if (window) return RendererPresenter::create(window, how.c_str());
  return nullptr;
}

void present_in_turn(benchmark::State& state, WindowPresenter& presenter,
                     const std::vector<Page>& pages) {
  FramePacer pacer(60);
  PageBook book;
  std::vector<PageKey> keys;
  for (const Page& page : pages) keys.push_back(book.key_of(page));
  std::size_t next = 0;
  for (auto _ : state) {
    const std::size_t shown = next++ % pages.size();
    presenter.present(pages[shown], keys[shown]);
    SDL_PumpEvents();
    std::this_thread::sleep_until(pacer.hold_until(FramePacer::Clock::now()));
  }
}

// `pages` presented in turn, one a refresh, by presenter `how`
// ("software", "opengl", "opengles2": SDL's renderers; "framebuffer": the
// X11 window's own). CPU time is the whole process's, the renderers'
// threads included.
void present_pages(benchmark::State& state, const std::string& how, bool replay) {
  const char* driver = desktop_driver();
  if (!driver) {
    state.SkipWithError("no desktop (run bench/window_desktops.sh)");
    return;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError((std::string("SDL cannot start its video: ") + SDL_GetError()).c_str());
    return;
  }
  // SDL's renderers draw at the output's scale in SDL's high-density mode.
  SDL_Window* window =
      SDL_CreateWindow("ringsweep bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  std::unique_ptr<WindowPresenter> presenter = presenter_of(how, driver, window);
  if (!presenter) {
    state.SkipWithError(("no " + how + " presenter on " + driver).c_str());
  } else {
    const Area drawable = presenter->drawable();
    presenter->lay_out(fit_picture(drawable.width, drawable.height), drawable.width,
                       drawable.height);
    state.SetLabel(std::string(driver) + " " + std::to_string(drawable.width) + "x" +
                   std::to_string(drawable.height));
    const std::vector<Page>& pages = replay ? shown_pages().second : shown_pages().first;
    // One page a refresh, as the program shows them: the processor time per
    // page is the figure. (Unpaced, thousands of presents a second on sway at
    // scale 2 have left SDL_DestroyWindow waiting for ever for the
    // compositor's answer.)
    present_in_turn(state, *presenter, pages);
  }
  presenter.reset();
  if (window) SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void BM_PresentReplay(benchmark::State& state, const char* how) {
  present_pages(state, how, true);
}
void BM_PresentDrawing(benchmark::State& state, const char* how) {
  present_pages(state, how, false);
}

#define PRESENTERS(bench)                                                                     \
  BENCHMARK_CAPTURE(bench, software, "software")->MeasureProcessCPUTime()->Iterations(180);   \
  BENCHMARK_CAPTURE(bench, opengl, "opengl")->MeasureProcessCPUTime()->Iterations(180);       \
  BENCHMARK_CAPTURE(bench, opengles2, "opengles2")->MeasureProcessCPUTime()->Iterations(180); \
  BENCHMARK_CAPTURE(bench, framebuffer, "framebuffer")->MeasureProcessCPUTime()->Iterations(180)
PRESENTERS(BM_PresentReplay);
PRESENTERS(BM_PresentDrawing);

// The window the platform opened, found by its title.
SDL_Window* program_window() {
  for (Uint32 id = 1; id < 1000; ++id) {
    SDL_Window* window = SDL_GetWindowFromID(id);
    if (window && std::string_view(SDL_GetWindowTitle(window)) == "ringsweep") return window;
  }
  return nullptr;
}

// The whole drawing in the real window, each page held one refresh: at 60 Hz
// 767 frames take 12.78 s. Arguments: the window's size, 0 x 0 for the size it
// opens at (on an Xvfb of SCREEN=3840x2160, 3840 x 2160 is the whole screen,
// as fullscreen is where a window manager carries it out). The pages are made
// before the clock starts, and the start-up's blank pages are shown before it
// too, so the time is the 767 frames' alone. Counters: the longest a page
// stood on view, and how many stood a refresh or more too long.
void BM_DrawingInTheWindow(benchmark::State& state) {
  const std::vector<Page>& pages = shown_pages().first;
  if (!desktop_driver()) {
    state.SkipWithError("no desktop (run bench/window_desktops.sh)");
    return;
  }
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const bool wayland = std::string_view(desktop_driver()) == "wayland";
  if (wayland && width > 0) {
    state.SkipWithError("the Wayland window is sized by the compositor");
    return;
  }
  std::unique_ptr<Platform> window;
  if (wayland) {
    window = WaylandPlatform::try_create();
  } else {
    window = WindowPlatform::try_create();
  }
  if (!window) {
    state.SkipWithError("no window could be opened");
    return;
  }
  window->open_display();
  if (width > 0) {
    SDL_Rect screen{};
    SDL_Window* shown = program_window();
    if (!shown || SDL_GetDisplayBounds(0, &screen) != 0 || screen.w < width || screen.h < height) {
      state.SkipWithError("the screen is smaller than the window asked for");
      return;
    }
    SDL_SetWindowPosition(shown, 0, 0);
    SDL_SetWindowSize(shown, width, height);
    for (int i = 0; i < 30; ++i) window->show(Page{});  // half a second to settle
  }
  constexpr std::ptrdiff_t drawing_frames = 7 + 760;
  const auto first_frame = pages.end() - drawing_frames;
  for (auto page = pages.begin(); page != first_frame; ++page) window->show(*page);
  const auto refresh = std::chrono::duration<double>(1.0 / 60);
  std::chrono::duration<double> longest{};
  int overlong = 0;
  for (auto _ : state) {
    auto since = FramePacer::Clock::now();
    for (auto page = first_frame; page != pages.end(); ++page) {
      window->show(*page);
      const auto now = FramePacer::Clock::now();
      longest = std::max<std::chrono::duration<double>>(longest, now - since);
      if (now - since >= 2 * refresh) ++overlong;
      since = now;
    }
  }
  state.counters["frames/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * drawing_frames), benchmark::Counter::kIsRate);
  state.counters["longest_ms"] = 1000 * longest.count();
  state.counters["overlong"] = overlong;
}
BENCHMARK(BM_DrawingInTheWindow)
    ->Args({0, 0})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

}  // namespace
}  // namespace ringsweep
