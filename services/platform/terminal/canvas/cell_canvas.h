#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "services/platform/terminal/canvas/cell_grid.h"
#include "services/platform/terminal/canvas/screen_codes.h"
#include "services/platform/terminal/canvas/terminal_canvas.h"

namespace ringsweep {

// How a text cell shows the points under it:
// - braille: 2 x 4 dots (U+2800 to U+28FF) in one foreground colour;
// - blocks: an upper and a lower half (U+2580, U+2584, U+2588), which the
//   Linux console's fonts have;
// - spaces: one coloured space, which every character set shows.
enum class CellStyle { braille, blocks, spaces };

namespace text_cells {

// The points a cell of `style` shows across and down.
int dots_across(CellStyle style);
int dots_down(CellStyle style);

// The page in cells of `style`: a dot is lit when any pixel it covers is lit,
// so a picture smaller than the page loses no lit point; a cell takes the
// most frequent colour of the lit pixels under it. Bit (row * across +
// column) of `Cell::dots` is the dot at that place, braille excepted, whose
// bits are those of U+2800.
CellGrid render(const Page& page, const TerminalLayout& layout, CellStyle style);

// The bytes that turn a terminal showing `before` into one showing `after`:
// only the cells that differ, with short cursor moves and a colour change only
// where the colour changes, wrapped in a synchronized update.
std::string encode_changes(const CellGrid& before, const CellGrid& after,
                           const TerminalLayout& layout, CellStyle style, ColourDepth depth);

}  // namespace text_cells

// The picture in text cells. The replay cycles six fixed pages, so each
// change from one page to another is encoded once and its bytes kept: a page
// seen before costs no rendering and no encoding, only a look-up.
class CellCanvas final : public TerminalCanvas {
 public:
  // `x_pixels` x `y_pixels` is the terminal's size in pixels (0 when unknown),
  // which gives the cells' shape.
  CellCanvas(int columns, int rows, int x_pixels, int y_pixels, CellStyle style, ColourDepth depth);

  std::string_view clear() override;
  std::string_view draw(const Page& page, PageKey key) override;

  const TerminalLayout& layout() const { return layout_; }

 private:
  struct Rendered {
    PageKey key;
    CellGrid cells;
  };
  struct Change {
    PageKey from, to;
    std::string bytes;
  };
  const CellGrid& cells_of(const Page& page, PageKey key);
  const CellGrid* known_cells(PageKey key) const;
  void forget_oldest();

  TerminalLayout layout_;
  CellStyle style_;
  ColourDepth depth_;
  std::string cleared_;
  PageKey shown_ = 0;
  std::vector<Rendered> rendered_;  // oldest first; key 0 is the blank screen
  std::vector<Change> changes_;     // oldest first, only between rendered pages
};

}  // namespace ringsweep
