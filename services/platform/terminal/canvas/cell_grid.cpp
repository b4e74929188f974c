#include "services/platform/terminal/canvas/cell_grid.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "services/palette.h"

namespace ringsweep {

namespace {

constexpr int smallest_columns = 40, smallest_rows = 12;
constexpr int widest_picture = 1280;  // 8 dots across for each pixel

// Whether a terminal of `columns` x `rows` cells that says it is `x_pixels` x
// `y_pixels` has cells a text font could have: at least as many pixels as a
// braille cell has dots (2 x 4), and from as tall as wide to four times as
// tall. Any other answer (zero, one pixel a cell, a swapped pair) is not
// trusted.
bool plausible_cells(int columns, int rows, int x_pixels, int y_pixels) {
  const std::int64_t across = x_pixels, down = y_pixels;
  if (across < 2 * static_cast<std::int64_t>(columns)) return false;
  if (down < 4 * static_cast<std::int64_t>(rows)) return false;
  // Cell height / cell width = (down / rows) / (across / columns).
  const std::int64_t height_by_width = down * columns, width_by_height = across * rows;
  return height_by_width >= width_by_height && height_by_width <= 4 * width_by_height;
}

}  // namespace

TerminalLayout TerminalLayout::fit(int columns, int rows, int x_pixels, int y_pixels) {
  TerminalLayout layout;
  layout.columns = std::max(columns, 0);
  layout.rows = std::max(rows, 0);
  if (columns < smallest_columns || rows < smallest_rows) {
    layout.too_small = true;
    return layout;
  }
  // The terminal's extent in pixels, or in units where a cell is 1 x 2.
  std::int64_t across = x_pixels, down = y_pixels;
  if (!plausible_cells(columns, rows, x_pixels, y_pixels)) {
    across = columns;
    down = 2 * static_cast<std::int64_t>(rows);
  }
  // Width x (across / columns) : height x (down / rows) = 4 : 3, so the picture
  // is `wide / tall` cells wide for each cell of its height; the height that
  // goes with the widest fit is rounded to the nearest cell. However large the
  // terminal says it is, the picture stops growing at `widest_picture`.
  const std::int64_t wide = 4 * down * columns, tall = 3 * across * rows;
  layout.width =
      static_cast<int>(std::min<std::int64_t>({columns, rows * wide / tall, widest_picture}));
  layout.height =
      static_cast<int>(std::min<std::int64_t>(rows, (2 * layout.width * tall + wide) / (2 * wide)));
  layout.left = (columns - layout.width) / 2;
  layout.top = (rows - layout.height) / 2;
  return layout;
}

}  // namespace ringsweep
