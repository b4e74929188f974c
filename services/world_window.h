#pragma once

#include <optional>

namespace ringsweep {

struct Pixel {
  int x, y;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

// Maps world coordinates onto the 320 x 200 pixel grid. The window's corners
// land on the corner pixels (hence 319 and 199).
class WorldWindow {
 public:
  enum class Orientation { y_up, y_down };

  // The corners may come in any order; they must differ in x and in y.
  WorldWindow(double x1, double y1, double x2, double y2, Orientation orientation);

  // No window in force: world coordinates are pixel coordinates.
  static WorldWindow pixels();

  // The pixel a point falls on, rounded to nearest with ties to even, or
  // nothing when the rounded pixel lies off the screen.
  std::optional<Pixel> to_pixel(float x, float y) const;

 private:
  double x0_, y0_;  // the world point that lands on pixel (0, 0)
  double sx_, sy_;  // pixels per world unit; sy_ is negative when y grows upward
};

}  // namespace ringsweep
