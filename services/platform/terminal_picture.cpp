/*
 * Centres a 4:3 picture in a grid of character cells and matches palette colours to the terminal's
 * 256-colour set.
 */
#include "services/platform/terminal_picture.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "services/palette.h"

namespace ringsweep {

namespace {

constexpr int smallest_columns = 40, smallest_rows = 12;

}  // namespace

TerminalLayout TerminalLayout::fit(int columns, int rows) {
  TerminalLayout layout;
  layout.columns = std::max(columns, 0);
  layout.rows = std::max(rows, 0);
  if (columns < smallest_columns || rows < smallest_rows) {
    layout.too_small = true;
    return layout;
  }
  // Width : height = 4 : 3 in square units, a cell being 1 wide and 2 tall.
  layout.width = std::min(columns, rows * 8 / 3);
  // Adding 4 before dividing by 8 rounds to the nearest row: 40 columns by 30 rows give width 40
  // and height 124 / 8 = 15, with 7 rows left above.
  layout.height = std::min(rows, (layout.width * 3 + 4) / 8);
  layout.left = (columns - layout.width) / 2;
  layout.top = (rows - layout.height) / 2;
  return layout;
}

int nearest_256(int palette_colour) {
  const Rgb& c = palette[static_cast<std::size_t>(palette_colour)];
  constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
  const auto level = [&](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
      if (std::abs(levels[i] - v) < std::abs(levels[best] - v)) best = i;
    }
    return best;
  };
  const int r = level(c.r), g = level(c.g), b = level(c.b);
  const auto distance = [&](int x, int y, int z) {
    return (x - c.r) * (x - c.r) + (y - c.g) * (y - c.g) + (z - c.b) * (z - c.b);
  };
  const int cube = 16 + 36 * r + 6 * g + b;
  const int cube_distance = distance(levels[r], levels[g], levels[b]);
  // The grey ramp 232..255 runs from 8 to 238 in steps of 10.
  const int average = (c.r + c.g + c.b) / 3;
  const int grey = std::clamp((average - 8 + 5) / 10, 0, 23);
  const int grey_value = 8 + 10 * grey;
  // Grey wins only when strictly nearer, so a tie stays with the cube. For 85, 85, 85 the cube
  // offers 95 at distance 300 and the ramp step (85 - 3) / 10 = 8, which is 88 at distance 27, so
  // the result is 240.
  if (distance(grey_value, grey_value, grey_value) < cube_distance) return 232 + grey;
  return cube;
}

}  // namespace ringsweep
