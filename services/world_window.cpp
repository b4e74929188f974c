/*
 * Turns world coordinates into screen pixels: the constructor reduces two corners to an origin and
 * a signed scale per axis, and to_pixel applies them, rounds and rejects what falls outside.
 */
#include "services/world_window.h"

#include <algorithm>
#include <cmath>

#include "services/page_store.h"

namespace ringsweep {

WorldWindow::WorldWindow(double x1, double y1, double x2, double y2, Orientation orientation)
    : x0_(std::min(x1, x2)),
      y0_(orientation == Orientation::y_up ? std::max(y1, y2) : std::min(y1, y2)),
      sx_((screen_width - 1) / (std::max(x1, x2) - x0_)),
      sy_((screen_height - 1) / (std::max(y1, y2) - std::min(y1, y2))) {
  if (orientation == Orientation::y_up) sy_ = -sy_;
}

WorldWindow WorldWindow::pixels() {
  return WorldWindow(0, 0, screen_width - 1, screen_height - 1, Orientation::y_down);
}

std::optional<Pixel> WorldWindow::to_pixel(float x, float y) const {
  // Formed in double; nearbyint rounds halves to even under the default mode.
  const double px = std::nearbyint((x - x0_) * sx_);
  const double py = std::nearbyint((y - y0_) * sy_);
  // Negating the whole range test makes NaN fail too, and it comes before the casts, which are
  // undefined for values an int cannot hold.
  if (!(px >= 0 && px < screen_width && py >= 0 && py < screen_height)) return std::nullopt;
  return Pixel{static_cast<int>(px), static_cast<int>(py)};
}

}  // namespace ringsweep
