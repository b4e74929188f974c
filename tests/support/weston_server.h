#pragma once

// A headless weston of the test's own: a Wayland compositor that offers no
// input seat at all.

#include <sys/types.h>

#include <string>

#include "tests/support/scoped_child.h"

namespace ringsweep::testing {

class WestonServer {
 public:
  WestonServer();
  ~WestonServer();
  WestonServer(const WestonServer&) = delete;
  WestonServer& operator=(const WestonServer&) = delete;

  const std::string& runtime_dir() const { return runtime_dir_; }
  const std::string& wayland_display() const { return wayland_display_; }

 private:
  ScopedChild child_;
  std::string runtime_dir_;
  const std::string wayland_display_ = "wayland-test";
};

}  // namespace ringsweep::testing
