// The desktop of an Xvfb of the test's own, with no window manager.

#include <sstream>

#include "tests/support/desktop.h"
#include "tests/support/sway_desktop.h"
#include "tests/support/x11_session.h"

namespace ringsweep::testing {

namespace {

class X11Desktop final : public Desktop {
 public:
  X11Desktop() : client_(server_.display_name()) {}

  EnvironmentChanges environment() const override {
    return {{"DISPLAY", server_.display_name()}, {"WAYLAND_DISPLAY", std::nullopt}};
  }

  bool wait_for_window(std::chrono::milliseconds limit) override {
    const std::optional<Window> window = client_.wait_for_window("ringsweep", limit);
    window_ = window.value_or(0);
    if (window) xdotool(server_.display_name(), "windowfocus --sync " + std::to_string(window_));
    return window.has_value();
  }
  bool window_exists() override { return client_.window_exists("ringsweep"); }
  std::pair<int, int> window_size() override { return client_.size_of(window_); }
  Screenshot grab() override { return client_.grab(window_); }
  Screenshot grab(int x, int y, int width, int height) override {
    return client_.grab(window_, x, y, width, height);
  }

  bool keys(const std::string& names, bool burst) override {
    // Each press goes to the window once it has the focus; the window may
    // have closed in between, and then the press fails. Even a burst leaves
    // a few milliseconds between a release and the next press: closer than
    // that, the window takes the press for the held key's automatic repeat.
    const std::optional<std::string> failed =
        xdotool(server_.display_name(), "windowfocus --sync " + std::to_string(window_) +
                                            " key --delay " + (burst ? "8 " : "30 ") + names);
    failure_ = failed.value_or("");
    return !failed;
  }
  bool hold(const std::string& name, std::chrono::milliseconds duration) override {
    // The server repeats a key held through XTest as one held on a keyboard.
    std::ostringstream seconds;
    seconds << static_cast<double>(duration.count()) / 1000;
    const std::optional<std::string> failed = xdotool(
        server_.display_name(), "windowfocus --sync " + std::to_string(window_) + " keydown " +
                                    name + " sleep " + seconds.str() + " keyup " + name);
    failure_ = failed.value_or("");
    return !failed;
  }
  void resize(int width, int height) override {
    xdotool(server_.display_name(), "windowsize --sync " + std::to_string(window_) + " " +
                                        std::to_string(width) + " " + std::to_string(height));
  }
  void close_window() override { client_.send_delete_window(window_); }

 private:
  XvfbServer server_;
  X11Client client_;
  Window window_ = 0;
};

}  // namespace

std::unique_ptr<Desktop> start_desktop(DesktopKind kind, double scale) {
  if (kind == DesktopKind::sway) return std::make_unique<SwayDesktop>(scale);
  return std::make_unique<X11Desktop>();
}

}  // namespace ringsweep::testing
