#include "services/platform/choose_platform.h"

#include "services/platform/headless.h"
#include "services/platform/signal_dispositions.h"
#include "services/platform/terminal.h"
#include "services/platform/window.h"

namespace ringsweep {

std::unique_ptr<Platform> choose_platform() {
  signal_dispositions::start();
  if (std::unique_ptr<Platform> window = WindowPlatform::try_create()) return window;
  if (std::unique_ptr<Platform> terminal = TerminalPlatform::try_create()) return terminal;
  return std::make_unique<HeadlessPlatform>();
}

}  // namespace ringsweep
