#include "services/platform/common/picture_fit.h"

#include <algorithm>

namespace ringsweep {

Area fit_picture(int width, int height) {
  if (width <= 0 || height <= 0) return {0, 0, 0, 0};
  int fitted_width = width;
  int fitted_height = width * 3 / 4;
  if (fitted_height > height) {
    fitted_height = height;
    fitted_width = height * 4 / 3;
  }
  // A sliver of a drawable (1 pixel wide, say) holds no 4:3 area at all.
  if (fitted_width <= 0 || fitted_height <= 0) return {0, 0, 0, 0};
  return {(width - fitted_width) / 2, (height - fitted_height) / 2, fitted_width, fitted_height};
}

Area first_window_size(int usable_width, int usable_height) {
  constexpr int preferred_width = 960, preferred_height = 720;
  constexpr int smallest_width = 320, smallest_height = 240;
  if (usable_width <= 0 || usable_height <= 0) return {0, 0, preferred_width, preferred_height};
  // On a large desktop: the largest whole multiple of 320 x 240 (so every
  // picture pixel is the same whole number of screen pixels wide) that takes
  // about three quarters of it.
  const int multiple =
      std::min(usable_width * 3 / 4 / smallest_width, usable_height * 3 / 4 / smallest_height);
  if (multiple * smallest_width > preferred_width) {
    return {0, 0, multiple * smallest_width, multiple * smallest_height};
  }
  // Leave room for the window's frame on a small desktop.
  const int room_width = usable_width * 9 / 10, room_height = usable_height * 9 / 10;
  if (room_width >= preferred_width && room_height >= preferred_height) {
    return {0, 0, preferred_width, preferred_height};
  }
  const Area fitted =
      fit_picture(std::min(room_width, preferred_width), std::min(room_height, preferred_height));
  return {0, 0, std::max(fitted.width, smallest_width), std::max(fitted.height, smallest_height)};
}

}  // namespace ringsweep
