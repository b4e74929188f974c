#pragma once

#include <memory>
#include <string>

struct libdecor;
struct libdecor_configuration;
struct libdecor_frame;
struct wl_display;
struct wl_surface;

namespace ringsweep {

// The window's surface as a toplevel, through libdecor: titled "ringsweep"
// with the desktop file's name as its app id, resizable down to 160 x 120,
// decorated by the compositor where it offers that and by libdecor's plugin
// where not, and fullscreen on request. It keeps what the compositor last
// configured, in the compositor's units.
class WaylandFrame {
 public:
  // A toplevel for `surface`, `width` x `height` until the compositor says
  // otherwise; `compositor_decorates` when it offers server-side
  // decorations. Nothing when libdecor cannot make one.
  static std::unique_ptr<WaylandFrame> create(wl_display* display, wl_surface* surface,
                                              bool compositor_decorates, int width, int height);
  WaylandFrame(const WaylandFrame&) = delete;
  WaylandFrame& operator=(const WaylandFrame&) = delete;
  ~WaylandFrame();

  // Whether the compositor has configured the toplevel at least once: only
  // then may the surface get a buffer.
  bool configured() const { return configured_; }
  // Whether it has been configured again since the last call.
  bool take_configure();
  int width() const { return width_; }
  int height() const { return height_; }

  void toggle_fullscreen();
  // Whether the compositor asked for the window to close.
  bool closed() const { return closed_; }
  // What libdecor found wrong, if anything: the window cannot go on.
  const std::string& failure() const;

 private:
  WaylandFrame(wl_surface* surface, int width, int height);
  static void configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data);
  static void close(libdecor_frame* frame, void* data);
  static void commit(libdecor_frame* frame, void* data);
  static void dismiss_popup(libdecor_frame* frame, const char* seat, void* data);

  wl_surface* surface_;
  libdecor* context_ = nullptr;
  libdecor_frame* frame_ = nullptr;
  int width_, height_;
  int floating_width_, floating_height_;  // the size outside fullscreen
  bool fullscreen_ = false;
  bool configured_ = false, reconfigured_ = false, closed_ = false;
};

}  // namespace ringsweep
