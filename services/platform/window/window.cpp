#include "services/platform/window/window.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "services/platform/common/picture_fit.h"
#include "services/platform/posix/process_exit.h"
#include "services/platform/window/renderer_presenter.h"
#include "services/platform/window/surface_presenter.h"
#include "services/platform/window/window_keys.h"
#include "services/platform/window/x11_errors.h"

namespace ringsweep {

namespace {

using Clock = FramePacer::Clock;

// Whether the display's pixels are ones the window can be drawn in: an
// X server of 8 bits a pixel (or another format SDL does not know) has none.
bool display_shows_true_colour() {
  SDL_DisplayMode mode{};
  return SDL_GetDesktopDisplayMode(0, &mode) == 0 && !SDL_ISPIXELFORMAT_INDEXED(mode.format) &&
         SDL_BITSPERPIXEL(mode.format) >= 15;
}

// SDL asks the session bus for an input method. Where there is no bus to
// ask, libdbus would start one under X11, running dbus-launch from PATH: an
// address of a kind libdbus does not know tells it there is none, at once.
void no_session_bus_unless_there_is_one() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

// Starts SDL's video on an X11 display only: never the console's frame
// buffer, never an invisible dummy, never a display it cannot draw in.
bool start_video_on_a_desktop() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  // Every signal disposition is the program's own (signal_dispositions).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  keep_x_errors_from_ending_the_run();
  no_session_bus_unless_there_is_one();
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  if (display_shows_true_colour()) return true;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return false;
}

}  // namespace

std::unique_ptr<WindowPlatform> WindowPlatform::try_create() {
  if (!start_video_on_a_desktop()) {
    SDL_Quit();
    return nullptr;
  }
  return std::unique_ptr<WindowPlatform>(new WindowPlatform());
}

WindowPlatform::WindowPlatform() = default;

WindowPlatform::~WindowPlatform() {
  close();
}

void WindowPlatform::open_display() {
  SDL_Rect usable{0, 0, 0, 0};
  SDL_GetDisplayUsableBounds(0, &usable);
  const Area size = first_window_size(usable.w, usable.h);
  window_ =
      SDL_CreateWindow("ringsweep", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                       size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) fail("cannot open the window");
  SDL_SetWindowMinimumSize(window_, 160, 120);

  // Chosen by measurement (bench/window_desktops.sh): the window's own
  // framebuffer takes only what changed, where a renderer copies the whole
  // picture every time; an X server whose pixels are not 32-bit ones gets
  // the software renderer.
  std::unique_ptr<WindowPresenter> presenter = SurfacePresenter::create(window_);
  if (!presenter) presenter = RendererPresenter::create(window_);
  if (!presenter) fail("cannot draw in the window");
  picture_.emplace(std::move(presenter));

  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    pacer_ = FramePacer(mode.refresh_rate);
  }
  show(Page{});
}

void WindowPlatform::show(const Page& page) {
  if (!picture_) return;
  if (!picture_->show(page)) lost_the_display();
  wait_until(pacer_.hold_until(Clock::now()));
}

KeyPoll WindowPlatform::poll_key(KeyLook look) {
  take_pending_events();
  if (standard_input_.is_redirected()) return standard_input_.poll(look);
  if (std::optional<std::string> key = window_keys_.take(look)) {
    return {KeyPoll::Kind::key, std::move(*key)};
  }
  return {};
}

void WindowPlatform::pause_for(std::chrono::milliseconds duration) {
  pacer_.pausing();
  wait_until(Clock::now() + duration, WaitEnds::at_enter_or_escape);
}

// Handles every event that has arrived; a storm of resizes is painted once.
void WindowPlatform::take_pending_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle(event);
  if (needs_paint_ && picture_) {
    needs_paint_ = false;
    if (!picture_->refit()) lost_the_display();
  }
}

// Sleeps on the window's events until `deadline`, handling each as it comes;
// a pause no longer once an Enter or an Escape pressed in the window waits.
void WindowPlatform::wait_until(Clock::time_point deadline, WaitEnds ends) {
  take_pending_events();
  for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
    if (ends == WaitEnds::at_enter_or_escape && window_keys_.holds_enter_or_escape()) return;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(left.count()))) {
      handle(event);
      take_pending_events();
    }
  }
}

void WindowPlatform::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      end_process(0, {});
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          end_process(0, {});
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
          needs_paint_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN: {
      const WindowKey key = key_press(event.key.keysym);
      if (key.kind == WindowKey::Kind::fullscreen_toggle) {
        if (!event.key.repeat) toggle_fullscreen();
      } else if (key.kind == WindowKey::Kind::key && !standard_input_.is_redirected()) {
        if (event.key.repeat) {
          window_keys_.push_repeat(key.key);
        } else {
          window_keys_.push(key.key);
        }
      }
      break;
    }
    case SDL_TEXTINPUT:
      if (!standard_input_.is_redirected()) {
        if (std::optional<std::string> key = text_key(event.text.text)) window_keys_.push(*key);
      }
      break;
    default:
      break;
  }
}

void WindowPlatform::toggle_fullscreen() {
  if (!window_) return;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  needs_paint_ = true;
}

void WindowPlatform::close() {
  picture_.reset();
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  // A late X error that SDL_Quit reads as it closes its connections is
  // harmless: see keep_x_errors_from_ending_the_run.
  SDL_Quit();
}

void WindowPlatform::end_process(int status, std::string_view message) {
  close();
  exit_process(status, message);
}

void WindowPlatform::lost_the_display() {
  fail("cannot show the picture");
}

void WindowPlatform::fail(const char* what) {
  end_process(1, std::string("ringsweep: ") + what + ": " + SDL_GetError());
}

}  // namespace ringsweep
