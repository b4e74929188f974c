#pragma once

#include <memory>

#include "services/platform.h"

namespace ringsweep {

// Makes sure that standard input, output and error can be used whatever the
// program was started with: the first thing the program does.
void reserve_standard_streams();

// The best way to show the animation that this run has.
std::unique_ptr<Platform> choose_platform();

}  // namespace ringsweep
