#pragma once

#include <array>
#include <cstdint>

#include "services/page_store.h"

namespace ringsweep {

// A page as a canvas takes it: red, green, blue and alpha bytes per pixel,
// row by row from the top left, every pixel opaque.
using CanvasPixels = std::array<std::uint8_t, screen_width * screen_height * 4>;

void to_canvas_pixels(const Page& page, CanvasPixels& pixels);

}  // namespace ringsweep
