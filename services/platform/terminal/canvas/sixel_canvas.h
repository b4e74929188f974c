#pragma once

#include <string>
#include <vector>

#include "services/platform/terminal/canvas/cell_grid.h"
#include "services/platform/terminal/canvas/pixel_layout.h"
#include "services/platform/terminal/canvas/screen_codes.h"
#include "services/platform/terminal/canvas/terminal_canvas.h"

namespace ringsweep {

// One sixel image of the page in the 16 palette colours, from the top left
// corner of `layout.first_row`, `layout.first_column`: the black margin up to
// the picture and the picture, every pixel of it set (black too, so nothing
// of an earlier page shows through).
std::string encode_sixel(const Page& page, const PixelLayout& layout);

// The picture as a sixel image per page, for terminals that show sixel
// graphics. The image of a page seen before is sent again as it was made.
class SixelCanvas final : public TerminalCanvas {
 public:
  // The last row stays free: an image that reached it would scroll the screen.
  // The image stays within the largest the terminal shows, when it told.
  SixelCanvas(int columns, int rows, int cell_width, int cell_height, ColourDepth depth,
              int largest_width = 0, int largest_height = 0);

  std::string_view clear() override;
  std::string_view draw(const Page& page, PageKey key) override;

  const PixelLayout& layout() const { return layout_; }

 private:
  struct Made {
    PageKey key;
    std::string bytes;
  };
  PixelLayout layout_;
  std::string cleared_;
  std::vector<Made> made_;  // oldest first
};

}  // namespace ringsweep
