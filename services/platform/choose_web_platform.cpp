#include "services/platform/choose_platform.h"
#include "services/platform/posix/standard_descriptors.h"
#include "services/platform/web/web.h"

namespace ringsweep {

void reserve_standard_streams() {
  reserve_standard_descriptors();
}

// In a web page there is only the page.
std::unique_ptr<Platform> choose_platform() {
  return std::make_unique<WebPlatform>();
}

}  // namespace ringsweep
