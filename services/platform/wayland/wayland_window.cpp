/*
 * Runs the program's window over one compositor connection: try_create connects, open_display
 * builds the seat, frame and presenter and waits for the first configure, and show passes pages to
 * the picture, then holds them for the pacer. Events are handled in two steps: dispatch exchanges
 * them with the compositor, then take_events acts on the state they left in the frame, seat and
 * outputs. Polling, pausing and showing all go through dispatch, so any of them can end the
 * process when the window is closed or the connection fails.
 */
#include "services/platform/wayland/wayland_window.h"

#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "services/platform/common/picture_fit.h"
#include "services/platform/posix/process_exit.h"
#include "services/platform/wayland/wayland_connection.h"
#include "services/platform/wayland/wayland_frame.h"
#include "services/platform/wayland/wayland_presenter.h"
#include "services/platform/wayland/wayland_seat.h"

namespace ringsweep {

namespace {

using Clock = FramePacer::Clock;

}  // namespace

std::unique_ptr<WaylandPlatform> WaylandPlatform::try_create() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return nullptr;
  std::unique_ptr<WaylandGlobals> globals = WaylandGlobals::collect(display);
  if (!globals || !globals->enough_for_a_window()) {
    // The globals were collected from this display, so they go before the connection does.
    globals.reset();
    wl_display_disconnect(display);
    return nullptr;
  }
  return std::unique_ptr<WaylandPlatform>(new WaylandPlatform(display, std::move(globals)));
}

WaylandPlatform::WaylandPlatform(wl_display* display, std::unique_ptr<WaylandGlobals> globals)
    : display_(display), globals_(std::move(globals)) {}

WaylandPlatform::~WaylandPlatform() {
  close();
}

void WaylandPlatform::open_display() {
  surface_ = wl_compositor_create_surface(globals_->compositor);
  // Static because libwayland keeps the pointer to the listener rather than a copy of it.
  static const wl_surface_listener surface_listener = {&WaylandPlatform::surface_entered,
                                                       &WaylandPlatform::surface_left};
  wl_surface_add_listener(surface_, &surface_listener, this);
  seat_ = std::make_unique<WaylandSeat>(globals_->bind_seat(), globals_->compositor, globals_->shm,
                                        surface_, keyboard_);
  const WaylandOutputs& outputs = globals_->outputs;
  const Area size = first_window_size(outputs.usable_width(), outputs.usable_height());
  frame_ = WaylandFrame::create(display_, surface_, globals_->draws_decorations, size.width,
                                size.height);
  if (!frame_) fail("cannot open the window");
  // The surface gets its first buffer once the compositor has configured it.
  while (!frame_->configured()) {
    // Failure and closing are checked here by hand because this loop dispatches directly, without
    // take_events, which would act on them later.
    if (!frame_->failure().empty()) fail("cannot open the window: " + frame_->failure());
    if (frame_->closed()) end_process(0, {});
    if (wl_display_dispatch(display_) < 0) lost_the_display();
  }
  // Both notices are dropped because the resize below already uses the current size and scale;
  // left pending, they would cause a needless refit at the next dispatch.
  frame_->take_configure();
  globals_->outputs.take_scale_change();
  auto presenter =
      std::make_unique<WaylandPresenter>(display_, surface_, globals_->shm, globals_->compositor,
                                         globals_->subcompositor, globals_->viewporter);
  // picture_ takes ownership below; this plain pointer stays valid only as long as picture_ does.
  presenter_ = presenter.get();
  presenter_->resize(frame_->width(), frame_->height(), outputs.scale());
  seat_->set_scale(outputs.scale());
  picture_.emplace(std::move(presenter));
  // A rate of zero would divide by zero below, so the pacer and presenter then keep their
  // defaults. The period is rounded up to whole milliseconds: 16.7 becomes 17.
  if (outputs.refresh_rate() > 0) {
    pacer_ = FramePacer(outputs.refresh_rate());
    presenter_->set_refresh(
        std::chrono::milliseconds(static_cast<int>(std::ceil(1000 / outputs.refresh_rate()))));
  }
  show(Page{});
}

void WaylandPlatform::surface_entered(void* data, wl_surface*, wl_output* output) {
  static_cast<WaylandPlatform*>(data)->globals_->outputs.entered(output);
}

void WaylandPlatform::surface_left(void* data, wl_surface*, wl_output* output) {
  static_cast<WaylandPlatform*>(data)->globals_->outputs.left(output);
}

// Does nothing before open_display has made the picture.
void WaylandPlatform::show(const Page& page) {
  if (!picture_) return;
  if (!picture_->show(page)) lost_the_display();
  wait_until(pacer_.hold_until(Clock::now()));
}

KeyPoll WaylandPlatform::poll_key(KeyLook look) {
  // Runs even when the input is redirected, so that the window still answers the compositor.
  dispatch(0);
  if (standard_input_.is_redirected()) return standard_input_.poll(look);
  if (std::optional<std::string> key = window_keys_.take(look)) {
    return {KeyPoll::Kind::key, std::move(*key)};
  }
  return {};
}

void WaylandPlatform::pause_for(std::chrono::milliseconds duration) {
  pacer_.pausing();
  wait_until(Clock::now() + duration, WaitEnds::at_enter_or_escape);
}

// Sleeps on the compositor's events until `deadline`, handling each as it
// comes, and waking for the held key's repeats; a pause no longer once an
// Enter or an Escape pressed in the window waits.
void WaylandPlatform::wait_until(Clock::time_point deadline, WaitEnds ends) {
  // Handles waiting events at least once, even when the deadline has already passed.
  dispatch(0);
  for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
    if (ends == WaitEnds::at_enter_or_escape && window_keys_.holds_enter_or_escape()) return;
    const Clock::time_point wake = std::min(deadline, keyboard_.next_repeat());
    // Rounded up, since 0.4 ms cut down to 0 would make the loop spin until the deadline. A repeat
    // already due gives a negative rest, which the next line raises to 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - now);
    dispatch(static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
  }
}

// Reads and handles what the compositor sent, waiting up to `timeout_ms`
// for it; then acts on what the events asked for.
void WaylandPlatform::dispatch(int timeout_ms) {
  if (!exchange_events(display_, nullptr, timeout_ms)) lost_the_display();
  take_events();
}

void WaylandPlatform::take_events() {
  // There is no frame before open_display; once there is one, the seat exists too, having been
  // made first.
  if (!frame_) return;
  if (!frame_->failure().empty()) fail("the window failed: " + frame_->failure());
  if (frame_->closed()) end_process(0, {});
  if (seat_->take_fullscreen_toggle()) frame_->toggle_fullscreen();
  keyboard_.repeat_until(Clock::now());
  // A page that found every buffer busy goes on view once one is released.
  if (presenter_ && !presenter_->catch_up()) lost_the_display();
  // Beside a redirected input the window's keys count for nothing.
  if (standard_input_.is_redirected()) window_keys_.take_all();
  // Both notices are taken before either is tested; calling them inside the condition would let a
  // configure leave the scale change pending.
  const bool configured = frame_->take_configure();
  const bool rescaled = globals_->outputs.take_scale_change();
  // A storm of configures in one batch of events is painted once.
  if ((configured || rescaled) && picture_) refit();
}

// Needs presenter_ set, which the caller's check of picture_ ensures. The new size and scale must
// reach the presenter before the picture is fitted again.
void WaylandPlatform::refit() {
  const int scale = globals_->outputs.scale();
  presenter_->resize(frame_->width(), frame_->height(), scale);
  seat_->set_scale(scale);
  if (!picture_->refit()) lost_the_display();
}

// Users of the surface go before it, and the connection goes last. Cleared pointers let the
// destructor call this again after an earlier close.
void WaylandPlatform::close() {
  picture_.reset();
  presenter_ = nullptr;
  frame_.reset();
  seat_.reset();
  if (surface_) wl_surface_destroy(surface_);
  surface_ = nullptr;
  globals_.reset();
  if (display_) wl_display_disconnect(display_);
  display_ = nullptr;
}

void WaylandPlatform::end_process(int status, std::string_view message) {
  close();
  exit_process(status, message);
}

void WaylandPlatform::lost_the_display() {
  end_process(1, "ringsweep: the connection to the Wayland compositor was lost");
}

void WaylandPlatform::fail(const std::string& what) {
  // A broken connection can be the real cause of any failure, so it is reported instead of `what`.
  // This reads display_, so it must come before close.
  if (wl_display_get_error(display_) != 0) lost_the_display();
  end_process(1, "ringsweep: " + what);
}

}  // namespace ringsweep
