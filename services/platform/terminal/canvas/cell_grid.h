#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "services/page_store.h"

namespace ringsweep {

// How the picture sits in a terminal of `columns` x `rows` cells: the largest
// centred area of the 4:3 shape. The cells' shape comes from the terminal's
// size in pixels, `x_pixels` x `y_pixels` (0 when it does not say); where that
// is missing or makes no sense for a text cell, a cell is taken to be twice as
// tall as wide. A cell shows 2 x 4 dots in braille, so once the picture is
// 160 x 50 cells every pixel has a dot of its own; at 1280 cells across (8
// dots a pixel) the picture stops growing, however large the terminal says it
// is.
struct TerminalLayout {
  int columns = 0, rows = 0;                     // the whole terminal
  int left = 0, top = 0, width = 0, height = 0;  // the picture, in cells
  bool too_small = false;                        // below 40 x 12 cells: a notice instead

  static TerminalLayout fit(int columns, int rows, int x_pixels = 0, int y_pixels = 0);
  friend bool operator==(const TerminalLayout&, const TerminalLayout&) = default;
};

// One terminal cell: the points it shows (0 for a blank cell; see
// `CellStyle`) and their colour.
struct Cell {
  std::uint8_t dots = 0;
  std::uint8_t colour = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The cells of the picture (the rest of the terminal stays blank), addressed
// by column and row from the picture's top left. Counted in size_t: a
// terminal may claim more cells than an int holds.
class CellGrid {
 public:
  CellGrid() = default;
  CellGrid(int columns, int rows, Cell fill = {})
      : columns_(columns),
        cells_(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), fill) {}
  // The grid for the picture of `layout`.
  explicit CellGrid(const TerminalLayout& layout, Cell fill = {})
      : CellGrid(layout.width, layout.height, fill) {}

  Cell& at(int column, int row) { return cells_[index(column, row)]; }
  const Cell& at(int column, int row) const { return cells_[index(column, row)]; }

  std::size_t size() const { return cells_.size(); }
  std::vector<Cell>::const_iterator begin() const { return cells_.begin(); }
  std::vector<Cell>::const_iterator end() const { return cells_.end(); }
  friend bool operator==(const CellGrid&, const CellGrid&) = default;

 private:
  std::size_t index(int column, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
  }

  int columns_ = 0;
  std::vector<Cell> cells_;
};

}  // namespace ringsweep
