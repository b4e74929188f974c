/*
 * Expands each pixel's colour number, of which only the low four bits count, into four canvas
 * bytes through the palette.
 */
#include "services/platform/web/web_picture.h"

#include "services/palette.h"

namespace ringsweep {

void to_canvas_pixels(const Page& page, CanvasPixels& pixels) {
  std::size_t at = 0;
  for (const std::uint8_t colour : page) {
    const Rgb rgb = palette[colour & 0x0f];
    pixels[at++] = rgb.r;
    pixels[at++] = rgb.g;
    pixels[at++] = rgb.b;
    pixels[at++] = 255;
  }
}

}  // namespace ringsweep
