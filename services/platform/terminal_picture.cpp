#include "services/platform/terminal_picture.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "services/palette.h"

namespace ringsweep {

namespace {

constexpr int smallest_columns = 40, smallest_rows = 12;
constexpr int dots_across = 2, dots_down = 4;

// Braille dot bits by (column, row) inside a cell.
constexpr std::uint8_t dot_bit[dots_down][dots_across] = {
    {0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// For each of `dots` dots along an axis of `pixels`, the pixels [first, last)
// it shows. Scaling up, a dot shows the pixel under its centre; scaling down,
// each pixel goes to the dot its centre falls in, so every pixel has a dot and
// none is lost.
std::vector<std::pair<int, int>> dot_ranges(int dots, int pixels) {
  std::vector<std::pair<int, int>> ranges(static_cast<std::size_t>(dots), {0, 0});
  if (dots >= pixels) {
    for (int i = 0; i < dots; ++i) {
      const int pixel = (2 * i + 1) * pixels / (2 * dots);
      ranges[static_cast<std::size_t>(i)] = {pixel, pixel + 1};
    }
    return ranges;
  }
  for (int pixel = 0; pixel < pixels; ++pixel) {
    auto& range = ranges[static_cast<std::size_t>((2 * pixel + 1) * dots / (2 * pixels))];
    if (range.first == range.second) range.first = pixel;
    range.second = pixel + 1;
  }
  return ranges;
}

void append_number(std::string& out, int value) {
  out += std::to_string(value);
}

void move_to(std::string& out, int row, int column) {
  out += "\x1b[";
  append_number(out, row + 1);
  out += ';';
  append_number(out, column + 1);
  out += 'H';
}

void set_foreground(std::string& out, int colour, ColourDepth depth) {
  const Rgb& c = palette[static_cast<std::size_t>(colour)];
  if (depth == ColourDepth::direct) {
    out += "\x1b[38;2;";
    append_number(out, c.r);
    out += ';';
    append_number(out, c.g);
    out += ';';
    append_number(out, c.b);
  } else {
    out += "\x1b[38;5;";
    append_number(out, nearest_256(colour));
  }
  out += 'm';
}

// Black behind the picture in any theme, and the same around it.
const char* black_background(ColourDepth depth) {
  return depth == ColourDepth::direct ? "\x1b[0;48;2;0;0;0m" : "\x1b[0;48;5;16m";
}

void append_cell(std::string& out, const Cell& cell) {
  if (cell.dots == 0) {
    out += ' ';
    return;
  }
  // U+2800 + dots, in UTF-8.
  const int code = 0x2800 + cell.dots;
  out += static_cast<char>(0xe0 | (code >> 12));
  out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
  out += static_cast<char>(0x80 | (code & 0x3f));
}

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
  layout.height = std::min(rows, (layout.width * 3 + 4) / 8);
  layout.left = (columns - layout.width) / 2;
  layout.top = (rows - layout.height) / 2;
  return layout;
}

CellGrid render_cells(const Page& page, const TerminalLayout& layout) {
  CellGrid cells(layout.columns, layout.rows);
  if (layout.too_small) return cells;
  const auto columns = dot_ranges(layout.width * dots_across, screen_width);
  const auto rows = dot_ranges(layout.height * dots_down, screen_height);
  for (int row = 0; row < layout.height; ++row) {
    for (int column = 0; column < layout.width; ++column) {
      std::array<int, 16> counts{};
      std::uint8_t dots = 0;
      for (int dy = 0; dy < dots_down; ++dy) {
        const auto [y_first, y_last] = rows[static_cast<std::size_t>(row * dots_down + dy)];
        for (int dx = 0; dx < dots_across; ++dx) {
          const auto [x_first, x_last] =
              columns[static_cast<std::size_t>(column * dots_across + dx)];
          for (int y = y_first; y < y_last; ++y) {
            for (int x = x_first; x < x_last; ++x) {
              const std::uint8_t colour = pixel_at(page, x, y) & 15;
              if (colour == 0) continue;
              dots |= dot_bit[dy][dx];
              ++counts[colour];
            }
          }
        }
      }
      if (dots == 0) continue;
      const auto most = std::max_element(counts.begin() + 1, counts.end());
      cells.at(layout.left + column, layout.top + row) = {
          dots, static_cast<std::uint8_t>(most - counts.begin())};
    }
  }
  return cells;
}

std::string encode_changes(const CellGrid& before, const CellGrid& after,
                           const TerminalLayout& layout, ColourDepth depth) {
  std::string out = "\x1b[?2026h";
  out += black_background(depth);
  int pen = -1;                  // the foreground colour in force
  int at_row = -1, at_col = -1;  // where the cursor stands, when known
  for (int row = 0; row < layout.rows; ++row) {
    for (int column = 0; column < layout.columns; ++column) {
      const Cell& cell = after.at(column, row);
      if (cell == before.at(column, row)) continue;
      if (row != at_row || column != at_col) {
        const int gap = column - at_col;
        if (row == at_row && gap > 0 && gap <= 4) {
          // Cheaper to write the few unchanged cells again than to move.
          for (int c = at_col; c < column; ++c) {
            const Cell& same = after.at(c, row);
            if (same.dots != 0 && same.colour != pen) {
              set_foreground(out, same.colour, depth);
              pen = same.colour;
            }
            append_cell(out, same);
          }
        } else {
          move_to(out, row, column);
        }
      }
      if (cell.dots != 0 && cell.colour != pen) {
        set_foreground(out, cell.colour, depth);
        pen = cell.colour;
      }
      append_cell(out, cell);
      at_row = row;
      at_col = column + 1;
      // Line wrap is off: past the last column the cursor stays put.
      if (at_col >= layout.columns) at_row = -1;
    }
  }
  out += "\x1b[?2026l";
  return out;
}

std::string encode_clear(const TerminalLayout& layout, ColourDepth depth) {
  std::string out = black_background(depth);
  out += "\x1b[H\x1b[2J";
  if (layout.too_small) {
    set_foreground(out, 7, depth);
    out += "too small: needs 40 x 12";
  }
  return out;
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
  if (distance(grey_value, grey_value, grey_value) < cube_distance) return 232 + grey;
  return cube;
}

}  // namespace ringsweep
