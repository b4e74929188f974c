#pragma once

#include <utility>
#include <vector>

namespace ringsweep {

// How the pixels of one axis of the page map to `outputs` pixels (or dots, or
// cells) of another size, by centres, so that the picture stays crisp.

// Growing: for each of `outputs`, the one of `inputs` under its centre.
std::vector<int> nearest_pixels(int outputs, int inputs);

// Shrinking: for each of `outputs`, the pixels [first, last) of `inputs`
// whose centres fall in it; every input pixel goes to exactly one output.
std::vector<std::pair<int, int>> gathered_pixels(int outputs, int inputs);

}  // namespace ringsweep
