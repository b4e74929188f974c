#pragma once

// A weston of the test's own: headless, a Wayland compositor that offers no
// input seat at all; or in a window on an X server of the test's, whose
// keyboard and pointer are its seat's, with `shell` (on a black desktop
// without a panel for the desktop shell). Either way it draws no decorations
// for its clients.

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/scoped_child.h"

namespace ringsweep::testing {

class WestonServer {
 public:
  // Headless, or on the X server `x11_display` in an output of
  // `output_width` x `output_height`.
  WestonServer();
  WestonServer(const std::string& x11_display, int output_width, int output_height,
               const std::string& shell = "desktop-shell.so");
  ~WestonServer();
  WestonServer(const WestonServer&) = delete;
  WestonServer& operator=(const WestonServer&) = delete;

  const std::string& runtime_dir() const { return runtime_dir_; }
  const std::string& wayland_display() const { return wayland_display_; }

 private:
  void start(std::vector<std::string> arguments, std::vector<std::string> environment);

  ScopedChild child_;
  std::string runtime_dir_;
  const std::string wayland_display_ = "wayland-test";
};

}  // namespace ringsweep::testing
