#pragma once

#include <memory>

#include "services/platform.h"

namespace ringsweep {

// The best way to show the animation that this run has.
std::unique_ptr<Platform> choose_platform();

}  // namespace ringsweep
