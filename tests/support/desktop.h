#pragma once

// A private desktop for one test that drives the real window as a user
// would: a server of the test's own, and the means to find the program's
// window on it, look at it, type at it, resize and close it.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/screenshot.h"

namespace ringsweep::testing {

class Desktop {
 public:
  virtual ~Desktop() = default;

  // What the program's environment needs to show its window here, and
  // nothing that leads anywhere else.
  virtual EnvironmentChanges environment() const = 0;

  // Waits for the window titled "ringsweep" to be on view.
  virtual bool wait_for_window(std::chrono::milliseconds limit) = 0;
  virtual bool window_exists() = 0;
  // The window's size in the desktop's own (logical) units.
  virtual std::pair<int, int> window_size() = 0;
  // The window's content as it is on the screen, in screen pixels, or the
  // part of it `width` x `height` at (x, y) in the desktop's units. A
  // screenshot the desktop cannot take is an exception that says why.
  virtual Screenshot grab() = 0;
  virtual Screenshot grab(int x, int y, int width, int height) = 0;

  // Types keys named as keysyms ("Return", "Left", "F11"), a modifier
  // joined with "+" ("alt+Return"), separated by spaces; with `burst`, all
  // at once. False when the keys could not be sent; then failure() says why.
  virtual bool keys(const std::string& names, bool burst = false) = 0;
  // Holds one key (named as for `keys`) down for `duration`, long enough for
  // the desktop's automatic repeat to start, then lets it go.
  virtual bool hold(const std::string& name, std::chrono::milliseconds duration) = 0;
  const std::string& failure() const { return failure_; }
  virtual void resize(int width, int height) = 0;
  // Asks the window to close, as the user's close button does.
  virtual void close_window() = 0;

 protected:
  std::string failure_;
};

enum class DesktopKind { xvfb, sway };

// A desktop of `kind` for this test; `scale` is the output scale, for sway.
std::unique_ptr<Desktop> start_desktop(DesktopKind kind, double scale = 1);

}  // namespace ringsweep::testing
