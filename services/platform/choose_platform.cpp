#include "services/platform/choose_platform.h"

#include "services/platform/headless.h"

namespace ringsweep {

std::unique_ptr<Platform> choose_platform() {
  return std::make_unique<HeadlessPlatform>();
}

}  // namespace ringsweep
