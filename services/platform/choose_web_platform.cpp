#include "services/platform/choose_platform.h"
#include "services/platform/web/web.h"

namespace ringsweep {

// In a web page there is only the page.
std::unique_ptr<Platform> choose_platform() {
  return std::make_unique<WebPlatform>();
}

}  // namespace ringsweep
