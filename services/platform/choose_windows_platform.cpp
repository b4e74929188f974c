#include "services/platform/choose_platform.h"
#include "services/platform/windows/headless.h"
#include "services/platform/windows/standard_streams.h"
#include "services/platform/windows/window.h"

namespace ringsweep {

// A missing standard handle is simply never written to or read from.
void reserve_standard_streams() {}

// A run whose input and output are both redirected shows nothing; every
// other run has its window.
std::unique_ptr<Platform> choose_platform() {
  if (windows::input_is_redirected() && windows::output_is_redirected()) {
    return std::make_unique<windows::HeadlessPlatform>();
  }
  return std::make_unique<windows::WindowPlatform>();
}

}  // namespace ringsweep
