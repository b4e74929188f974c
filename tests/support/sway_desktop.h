#pragma once

// A headless sway of the test's own: no input devices, software rendering,
// one output large enough for the first window at `scale`, and the program's
// window floating without borders (sway would tile it).

#include <sys/types.h>

#include <string>

#include "tests/support/desktop.h"
#include "tests/support/scoped_child.h"

namespace ringsweep::testing {

// The compositor alone. It runs as an unprivileged user when the test runs
// as root (sway refuses root), in a runtime directory of its own.
class SwayServer {
 public:
  explicit SwayServer(double scale, const std::string& config_extra = "");
  ~SwayServer();
  SwayServer(const SwayServer&) = delete;
  SwayServer& operator=(const SwayServer&) = delete;

  const std::string& runtime_dir() const { return runtime_dir_; }
  const std::string& wayland_display() const { return wayland_display_; }
  // Runs `command` (a sway client) against this server; its standard output,
  // and in `status` its exit status (with what it said on standard error in
  // `errors`).
  std::string run(const std::string& command) const;
  std::string run(const std::string& command, int& status, std::string& errors) const;
  // Ends the compositor now, as a crash would, under its clients.
  void stop();

 private:
  // Ends the compositor, if it runs, and removes its runtime directory.
  void clean_up(int signal);
  ScopedChild child_;
  std::string runtime_dir_, wayland_display_, ipc_socket_;
};

class SwayDesktop final : public Desktop {
 public:
  explicit SwayDesktop(double scale) : server_(scale) {}

  EnvironmentChanges environment() const override;
  bool wait_for_window(std::chrono::milliseconds limit) override;
  bool window_exists() override;
  std::pair<int, int> window_size() override;
  Screenshot grab() override;
  Screenshot grab(int x, int y, int width, int height) override;
  bool keys(const std::string& names, bool burst) override;
  bool hold(const std::string& name, std::chrono::milliseconds duration) override;
  void resize(int width, int height) override;
  void close_window() override;

  SwayServer& server() { return server_; }
  // The protocol the window speaks: "xdg_shell" for a native Wayland
  // window, "xwayland" for an X11 one; empty when there is no window.
  std::string window_protocol();

 private:
  // The window's place on the output and its size, in logical units, and
  // the protocol it speaks ("xdg_shell" or "xwayland").
  struct Placement {
    int x, y, width, height;
    std::string shell;
  };
  std::optional<Placement> placement();
  // The part `width` x `height` at (x, y) of the output, in logical units;
  // an exception with grim's reason when it takes none.
  Screenshot grab_output(int x, int y, int width, int height);

  SwayServer server_;
};

}  // namespace ringsweep::testing
