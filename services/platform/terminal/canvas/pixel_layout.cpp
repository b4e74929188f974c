#include "services/platform/terminal/canvas/pixel_layout.h"

#include <algorithm>

#include "services/platform/common/picture_fit.h"

namespace ringsweep {

namespace {

// Cell sizes that real fonts give; anything else is a terminal that lies.
bool believable_cell(int width, int height) {
  return width >= 2 && width <= 128 && height >= 4 && height <= 256 && height >= width &&
         height <= 4 * width;
}

}  // namespace

PixelLayout PixelLayout::fit(int columns, int rows, int cell_width, int cell_height, int rows_free,
                             int largest_width, int largest_height) {
  PixelLayout layout;
  layout.columns = columns;
  layout.rows = rows;
  layout.cell_width = cell_width;
  layout.cell_height = cell_height;
  if (columns <= 0 || rows <= rows_free || !believable_cell(cell_width, cell_height)) {
    return layout;
  }
  const int room_width = columns * cell_width, room_height = (rows - rows_free) * cell_height;
  // The margin to the picture is less than a cell.
  const int box_width =
      largest_width > 0 ? std::min(room_width, largest_width - cell_width + 1) : room_width;
  const int box_height =
      largest_height > 0 ? std::min(room_height, largest_height - cell_height + 1) : room_height;
  // However large the terminal says it is, the picture stops growing at 8
  // screen pixels a page pixel, as text cells stop at 8 dots a pixel: an
  // image as large as a huge terminal's would take seconds to make and send.
  const Area area = fit_picture(std::min(box_width, largest_picture_width),
                                std::min(box_height, largest_picture_height));
  layout.x = (room_width - area.width) / 2;
  layout.y = (room_height - area.height) / 2;
  layout.width = area.width;
  layout.height = area.height;
  layout.first_column = layout.x / cell_width;
  layout.first_row = layout.y / cell_height;
  layout.margin_left = layout.x - layout.first_column * cell_width;
  layout.margin_top = layout.y - layout.first_row * cell_height;
  layout.fits = area.width >= screen_width && area.height >= screen_height;
  return layout;
}

}  // namespace ringsweep
