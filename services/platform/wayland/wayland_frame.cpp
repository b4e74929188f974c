#include "services/platform/wayland/wayland_frame.h"

#include <fcntl.h>
#include <libdecor.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdlib>
#include <optional>

#include "services/platform/posix/unique_fd.h"

namespace ringsweep {

namespace {

// libdecor tells of its errors without saying for which context: the
// process has one window.
std::string& failure_said() {
  static std::string said;
  return said;
}

void take_error(libdecor*, libdecor_error, const char* message) {
  failure_said() = message ? message : "libdecor failed";
}

libdecor_interface decor_interface_of() {
  libdecor_interface calls{};
  calls.error = take_error;
  return calls;
}
libdecor_interface decor_interface = decor_interface_of();

// Standard error pointed at /dev/null for as long as it lives.
class QuietErrors {
 public:
  QuietErrors() : saved_(dup(STDERR_FILENO)) {
    const UniqueFd null(open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (saved_ && null) dup2(null.get(), STDERR_FILENO);
  }
  ~QuietErrors() {
    if (saved_) dup2(saved_.get(), STDERR_FILENO);
  }

 private:
  UniqueFd saved_;
};

// libdecor's context. Where the compositor draws the decorations, libdecor's
// plugin draws none, yet loading it (the cairo one) maps cairo, a font stack
// and X11's client libraries: libdecor is then given no folder of plugins, so
// that it takes its built-in one that draws nothing, and the line it writes
// on finding no plugin is silenced.
libdecor* new_context(wl_display* display, bool compositor_decorates) {
  if (!compositor_decorates) return libdecor_new(display, &decor_interface);
  const char* was = std::getenv("LIBDECOR_PLUGIN_DIR");
  const std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;
  setenv("LIBDECOR_PLUGIN_DIR", "", 1);
  libdecor* context;
  {
    const QuietErrors quiet;
    context = libdecor_new(display, &decor_interface);
  }
  if (saved) {
    setenv("LIBDECOR_PLUGIN_DIR", saved->c_str(), 1);
  } else {
    unsetenv("LIBDECOR_PLUGIN_DIR");
  }
  return context;
}

}  // namespace

WaylandFrame::WaylandFrame(wl_surface* surface, int width, int height)
    : surface_(surface),
      width_(width),
      height_(height),
      floating_width_(width),
      floating_height_(height) {}

std::unique_ptr<WaylandFrame> WaylandFrame::create(wl_display* display, wl_surface* surface,
                                                   bool compositor_decorates, int width,
                                                   int height) {
  static libdecor_frame_interface frame_interface = [] {
    libdecor_frame_interface calls{};
    calls.configure = &WaylandFrame::configure;
    calls.close = &WaylandFrame::close;
    calls.commit = &WaylandFrame::commit;
    calls.dismiss_popup = &WaylandFrame::dismiss_popup;
    return calls;
  }();
  std::unique_ptr<WaylandFrame> frame(new WaylandFrame(surface, width, height));
  frame->context_ = new_context(display, compositor_decorates);
  if (!frame->context_) return nullptr;
  frame->frame_ = libdecor_decorate(frame->context_, surface, &frame_interface, frame.get());
  if (!frame->frame_) return nullptr;
  libdecor_frame_set_title(frame->frame_, "ringsweep");
  libdecor_frame_set_app_id(frame->frame_, "ringsweep");
  libdecor_frame_set_min_content_size(frame->frame_, 160, 120);
  libdecor_frame_map(frame->frame_);
  return frame;
}

WaylandFrame::~WaylandFrame() {
  if (frame_) libdecor_frame_unref(frame_);
  if (context_) libdecor_unref(context_);
}

const std::string& WaylandFrame::failure() const {
  return failure_said();
}

bool WaylandFrame::take_configure() {
  const bool was = reconfigured_;
  reconfigured_ = false;
  return was;
}

void WaylandFrame::toggle_fullscreen() {
  if (fullscreen_) {
    libdecor_frame_unset_fullscreen(frame_);
  } else {
    libdecor_frame_set_fullscreen(frame_, nullptr);
  }
}

void WaylandFrame::configure(libdecor_frame* frame, libdecor_configuration* configuration,
                             void* data) {
  auto* self = static_cast<WaylandFrame*>(data);
  libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
  libdecor_configuration_get_window_state(configuration, &state);
  self->fullscreen_ = (state & LIBDECOR_WINDOW_STATE_FULLSCREEN) != 0;
  const bool floating =
      (state & (LIBDECOR_WINDOW_STATE_FULLSCREEN | LIBDECOR_WINDOW_STATE_MAXIMIZED |
                LIBDECOR_WINDOW_STATE_TILED_LEFT | LIBDECOR_WINDOW_STATE_TILED_RIGHT |
                LIBDECOR_WINDOW_STATE_TILED_TOP | LIBDECOR_WINDOW_STATE_TILED_BOTTOM)) == 0;
  // A size of the compositor's, or the window's own choice: the size it had
  // outside fullscreen.
  int width = 0, height = 0;
  if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height) ||
      width <= 0 || height <= 0) {
    width = self->floating_width_;
    height = self->floating_height_;
  }
  if (floating) {
    self->floating_width_ = width;
    self->floating_height_ = height;
  }
  libdecor_state* content = libdecor_state_new(width, height);
  libdecor_frame_commit(frame, content, configuration);
  libdecor_state_free(content);
  self->width_ = width;
  self->height_ = height;
  self->configured_ = true;
  self->reconfigured_ = true;
}

void WaylandFrame::close(libdecor_frame*, void* data) {
  static_cast<WaylandFrame*>(data)->closed_ = true;
}

void WaylandFrame::commit(libdecor_frame*, void* data) {
  wl_surface_commit(static_cast<WaylandFrame*>(data)->surface_);
}

void WaylandFrame::dismiss_popup(libdecor_frame*, const char*, void*) {}

}  // namespace ringsweep
