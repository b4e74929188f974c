#include "services/platform/common/axis_mapping.h"

#include <algorithm>
#include <cstddef>

namespace ringsweep {

namespace {

// Which of `to` pixels the centre of pixel `i` of `from` falls in.
int under_centre(int i, int from, int to) {
  return static_cast<int>((2 * static_cast<long>(i) + 1) * to / (2 * static_cast<long>(from)));
}

}  // namespace

std::vector<int> nearest_pixels(int outputs, int inputs) {
  std::vector<int> from(static_cast<std::size_t>(std::max(outputs, 0)));
  for (int i = 0; i < outputs; ++i)
    from[static_cast<std::size_t>(i)] = under_centre(i, outputs, inputs);
  return from;
}

std::vector<std::pair<int, int>> gathered_pixels(int outputs, int inputs) {
  std::vector<std::pair<int, int>> ranges(static_cast<std::size_t>(std::max(outputs, 0)), {0, 0});
  if (outputs <= 0) return ranges;  // nothing to gather into
  for (int pixel = 0; pixel < inputs; ++pixel) {
    auto& range = ranges[static_cast<std::size_t>(under_centre(pixel, inputs, outputs))];
    if (range.first == range.second) range.first = pixel;
    range.second = pixel + 1;
  }
  return ranges;
}

}  // namespace ringsweep
