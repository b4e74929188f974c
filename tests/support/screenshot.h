#pragma once

#include <cstddef>
#include <vector>

#include "services/palette.h"

namespace ringsweep::testing {

struct Screenshot {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
  bool operator==(const Screenshot&) const = default;
};

}  // namespace ringsweep::testing
