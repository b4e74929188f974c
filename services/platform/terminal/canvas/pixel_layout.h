#pragma once

#include "services/page_store.h"

namespace ringsweep {

// Where the picture goes on a terminal that shows real pixels: the largest
// centred 4:3 area of the cells' pixels, each page pixel widened to whole
// screen pixels by the one under each screen pixel's centre, so it stays
// crisp. An image starts at a cell's top left corner, so the picture is
// reached from that corner by a black margin.
struct PixelLayout {
  static constexpr int largest_picture_width = 8 * screen_width;
  static constexpr int largest_picture_height = 8 * screen_width * 3 / 4;

  int columns = 0, rows = 0;                // the whole terminal, in cells
  int cell_width = 0, cell_height = 0;      // one cell, in pixels
  int x = 0, y = 0, width = 0, height = 0;  // the picture, in pixels
  int first_column = 0, first_row = 0;      // the cell the image starts in
  int margin_left = 0, margin_top = 0;      // from that cell's corner to the picture
  // The terminal's pixels hold every page pixel at least once. A cell size
  // out of all reason (a terminal that lies) holds nothing.
  bool fits = false;

  // `rows_free` rows are left below the picture, for a terminal that would
  // scroll when an image touches the last row. An image, its margin
  // included, stays within `largest_width` x `largest_height` when they are
  // given (a terminal may show nothing of a larger one).
  static PixelLayout fit(int columns, int rows, int cell_width, int cell_height, int rows_free = 0,
                         int largest_width = 0, int largest_height = 0);
  friend bool operator==(const PixelLayout&, const PixelLayout&) = default;
};

}  // namespace ringsweep
