#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "services/palette.h"

namespace ringsweep::testing {

struct Screenshot {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  // A pixel outside the screenshot is a failure of the test that asks for
  // it, never a read outside its pixels.
  Rgb at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
      throw std::out_of_range("pixel " + std::to_string(x) + "," + std::to_string(y) +
                              " of a screenshot of " + std::to_string(width) + "x" +
                              std::to_string(height));
    }
    return pixels[static_cast<std::size_t>(y * width + x)];
  }
  bool operator==(const Screenshot&) const = default;
};

}  // namespace ringsweep::testing
