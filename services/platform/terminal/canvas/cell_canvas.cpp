#include "services/platform/terminal/canvas/cell_canvas.h"

#include <algorithm>
#include <array>

#include "services/palette.h"
#include "services/platform/common/axis_mapping.h"
#include "services/platform/terminal/canvas/screen_codes.h"

namespace ringsweep {

namespace text_cells {

namespace {

// Braille dot bits by (row, column) inside a cell.
constexpr std::uint8_t braille_bit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

std::uint8_t dot_bit(CellStyle style, int row, int column) {
  if (style == CellStyle::braille) return braille_bit[row][column];
  return static_cast<std::uint8_t>(1 << (row * dots_across(style) + column));
}

// For each of `dots` dots along an axis of `pixels`, the pixels [first, last)
// it shows. Scaling up, a dot shows the pixel under its centre; scaling down,
// each pixel goes to the dot its centre falls in, so every pixel has a dot and
// none is lost.
std::vector<std::pair<int, int>> dot_ranges(int dots, int pixels) {
  if (dots < pixels) return gathered_pixels(dots, pixels);
  std::vector<std::pair<int, int>> ranges;
  for (const int pixel : nearest_pixels(dots, pixels)) ranges.emplace_back(pixel, pixel + 1);
  return ranges;
}

void append_utf8(std::string& out, int code) {
  out += static_cast<char>(0xe0 | (code >> 12));
  out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
  out += static_cast<char>(0x80 | (code & 0x3f));
}

void append_glyph(std::string& out, const Cell& cell, CellStyle style) {
  if (cell.dots == 0 || style == CellStyle::spaces) {
    out += ' ';
    return;
  }
  if (style == CellStyle::braille) {
    append_utf8(out, 0x2800 + cell.dots);
    return;
  }
  constexpr int upper_half = 0x2580, lower_half = 0x2584, full_block = 0x2588;
  append_utf8(out, cell.dots == 1 ? upper_half : cell.dots == 2 ? lower_half : full_block);
}

// The cells' colour state that a cell needs, and how to set it: braille and
// blocks draw in the foreground over the black background; a space shows its
// colour as the background, black when blank.
class Pen {
 public:
  Pen(std::string& out, CellStyle style, ColourDepth depth)
      : out_(out), style_(style), depth_(depth), colour_(style == CellStyle::spaces ? 0 : -1) {}

  void put(const Cell& cell) {
    const int wanted = cell.dots == 0 ? (style_ == CellStyle::spaces ? 0 : colour_) : cell.colour;
    if (wanted != colour_) {
      append_colour(out_, style_ == CellStyle::spaces ? 48 : 38, wanted, depth_);
      colour_ = wanted;
    }
    append_glyph(out_, cell, style_);
  }

 private:
  std::string& out_;
  CellStyle style_;
  ColourDepth depth_;
  int colour_;  // the colour in force, -1 for none set
};

void move_to(std::string& out, int row, int column) {
  out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

}  // namespace

int dots_across(CellStyle style) {
  return style == CellStyle::braille ? 2 : 1;
}

int dots_down(CellStyle style) {
  switch (style) {
    case CellStyle::braille:
      return 4;
    case CellStyle::blocks:
      return 2;
    case CellStyle::spaces:
      break;
  }
  return 1;
}

CellGrid render(const Page& page, const TerminalLayout& layout, CellStyle style) {
  CellGrid cells(layout);
  if (layout.too_small) return cells;
  const int across = dots_across(style), down = dots_down(style);
  const auto columns = dot_ranges(layout.width * across, screen_width);
  const auto rows = dot_ranges(layout.height * down, screen_height);
  for (int row = 0; row < layout.height; ++row) {
    for (int column = 0; column < layout.width; ++column) {
      std::array<int, 16> counts{};
      std::uint8_t dots = 0;
      for (int dy = 0; dy < down; ++dy) {
        const auto [y_first, y_last] = rows[static_cast<std::size_t>(row * down + dy)];
        for (int dx = 0; dx < across; ++dx) {
          const auto [x_first, x_last] = columns[static_cast<std::size_t>(column * across + dx)];
          for (int y = y_first; y < y_last; ++y) {
            for (int x = x_first; x < x_last; ++x) {
              const std::uint8_t colour = pixel_at(page, x, y) & 15;
              if (colour == 0) continue;
              dots |= dot_bit(style, dy, dx);
              ++counts[colour];
            }
          }
        }
      }
      if (dots == 0) continue;
      const auto most = std::max_element(counts.begin() + 1, counts.end());
      cells.at(column, row) = {dots, static_cast<std::uint8_t>(most - counts.begin())};
    }
  }
  return cells;
}

std::string encode_changes(const CellGrid& before, const CellGrid& after,
                           const TerminalLayout& layout, CellStyle style, ColourDepth depth) {
  std::string out = "\x1b[?2026h";
  out += black_background(depth);
  Pen pen(out, style, depth);
  int at_row = -1, at_col = -1;  // where the cursor stands in the picture, when known
  for (int row = 0; row < layout.height; ++row) {
    for (int column = 0; column < layout.width; ++column) {
      if (after.at(column, row) == before.at(column, row)) continue;
      if (row != at_row || column != at_col) {
        const int gap = column - at_col;
        if (row == at_row && gap > 0 && gap <= 4) {
          // Cheaper to write the few unchanged cells again than to move.
          for (int c = at_col; c < column; ++c) {
            pen.put(after.at(c, row));
          }
        } else {
          move_to(out, layout.top + row, layout.left + column);
        }
      }
      pen.put(after.at(column, row));
      at_row = row;
      at_col = column + 1;
      // Line wrap is off: past the last column the cursor stays put.
      if (layout.left + at_col >= layout.columns) at_row = -1;
    }
  }
  out += "\x1b[?2026l";
  return out;
}

}  // namespace text_cells

namespace {

// Enough for the six replay pages and the ones drawn just before them.
constexpr std::size_t pages_kept = 8;
static_assert(pages_kept + 1 <= PageBook::remembered);

}  // namespace

CellCanvas::CellCanvas(int columns, int rows, int x_pixels, int y_pixels, CellStyle style,
                       ColourDepth depth)
    : layout_(TerminalLayout::fit(columns, rows, x_pixels, y_pixels)),
      style_(style),
      depth_(depth) {
  cleared_ = clear_screen(layout_, depth_);
  rendered_.push_back({0, CellGrid(layout_)});
}

std::string_view CellCanvas::clear() {
  shown_ = 0;
  return cleared_;
}

const CellGrid* CellCanvas::known_cells(PageKey key) const {
  for (const Rendered& entry : rendered_) {
    if (entry.key == key) return &entry.cells;
  }
  return nullptr;
}

// Forgets the oldest page but the blank screen and the one on the screen,
// and every change that leads to or from it.
void CellCanvas::forget_oldest() {
  const auto oldest = std::find_if(rendered_.begin(), rendered_.end(), [&](const Rendered& entry) {
    return entry.key != 0 && entry.key != shown_;
  });
  if (oldest == rendered_.end()) return;
  const PageKey gone = oldest->key;
  rendered_.erase(oldest);
  std::erase_if(changes_,
                [&](const Change& change) { return change.from == gone || change.to == gone; });
}

const CellGrid& CellCanvas::cells_of(const Page& page, PageKey key) {
  if (const CellGrid* known = known_cells(key)) return *known;
  if (rendered_.size() >= pages_kept + 1) forget_oldest();
  rendered_.push_back({key, text_cells::render(page, layout_, style_)});
  return rendered_.back().cells;
}

std::string_view CellCanvas::draw(const Page& page, PageKey key) {
  for (const Change& change : changes_) {
    if (change.from == shown_ && change.to == key) {
      shown_ = key;
      return change.bytes;
    }
  }
  const CellGrid& after = cells_of(page, key);
  const CellGrid& before = *known_cells(shown_);
  if (changes_.size() >= pages_kept * pages_kept) changes_.erase(changes_.begin());
  changes_.push_back(
      {shown_, key, text_cells::encode_changes(before, after, layout_, style_, depth_)});
  shown_ = key;
  return changes_.back().bytes;
}

}  // namespace ringsweep
