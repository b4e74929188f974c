#pragma once

// A private X server for tests that drive the real window as a user would:
// find it, look at it, type at it and close it.

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scoped_child.h"
#include "tests/support/screenshot.h"

namespace ringsweep::testing {

// An Xvfb of its own for one test, so that parallel tests never share focus;
// its screen has `depth` bits a pixel.
class XvfbServer {
 public:
  explicit XvfbServer(int depth = 24);
  ~XvfbServer();
  const std::string& display_name() const { return name_; }

 private:
  ScopedChild child_;
  std::string name_;
};

// A connection to a server of the test's own. A request that fails (a
// window that went away meanwhile) fails alone, and never ends the test.
class X11Client {
 public:
  explicit X11Client(const std::string& display_name);
  ~X11Client();

  // The top-level window titled `title`, once it is mapped.
  std::optional<Window> wait_for_window(const std::string& title, std::chrono::milliseconds limit);
  bool window_exists(const std::string& title);
  std::pair<int, int> size_of(Window window);
  // The screen's root window, to look at the whole screen.
  Window root() const { return DefaultRootWindow(display_); }
  // The window's content, or the part of it `width` x `height` at (x, y);
  // an exception with the reason when the server gives none.
  Screenshot grab(Window window);
  Screenshot grab(Window window, int x, int y, int width, int height);
  // Asks the window to close through the window manager protocol.
  void send_delete_window(Window window);

 private:
  std::optional<Window> find(Window under, const std::string& title);
  ::Display* display_;
};

// Runs xdotool on the server with `arguments`; nothing when it succeeded,
// else what it said.
std::optional<std::string> xdotool(const std::string& display_name, const std::string& arguments);

}  // namespace ringsweep::testing
