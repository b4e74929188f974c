/*
 * Chooses how the run is shown by trying the platforms in order of preference. A null result from
 * the window loader or the terminal means that the next is tried; the headless platform comes
 * last, so a platform is returned even when neither is available.
 */
#include "services/platform/choose_platform.h"

#include "services/platform/headless/headless.h"
#include "services/platform/posix/signal_dispositions.h"
#include "services/platform/posix/standard_descriptors.h"
#include "services/platform/terminal/terminal.h"
#if RINGSWEEP_WINDOW
#include "services/platform/window_loader.h"
#endif

namespace ringsweep {

void reserve_standard_streams() {
  reserve_standard_descriptors();
}

std::unique_ptr<Platform> choose_platform() {
  // Done before any platform is created.
  signal_dispositions::start();
#if RINGSWEEP_WINDOW
  if (std::unique_ptr<Platform> window = load_window_platform()) return window;
#endif
  if (std::unique_ptr<Platform> terminal = TerminalPlatform::try_create()) return terminal;
  return std::make_unique<HeadlessPlatform>();
}

}  // namespace ringsweep
