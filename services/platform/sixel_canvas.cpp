/*
 * Turns pages into sixel byte strings for a terminal, scaled to a layout fixed at construction,
 * and keeps the latest ones by key. A draw looks its key up first; only a miss encodes the page,
 * and the kept bytes include the cursor move and the synchronized-update marks around it. The
 * encoder works in bands of six pixel rows, gathering one bit plane per colour and writing the
 * planes over each other.
 */
#include "services/platform/sixel_canvas.h"

#include <algorithm>

#include "services/palette.h"
#include "services/platform/cell_canvas.h"

namespace ringsweep {

namespace {

constexpr int band_rows = 6;  // a sixel is one column of six pixels
constexpr std::size_t pages_kept = 8;

void append_number(std::string& out, int value) {
  out += std::to_string(value);
}

// Sixel colours are given in percent.
int percent(int value) {
  // Adding 127 before dividing rounds to the nearest percent or just under: 85 gives 8627 / 255 =
  // 33, and 255 gives 100.
  return (value * 100 + 127) / 255;
}

// One colour's sixels along a band, runs of four or more as "!count".
void append_run(std::string& out, char sixel, int count) {
  // Three equal sixels take three characters either way; from four on the counted form is shorter.
  if (count >= 4) {
    out += '!';
    append_number(out, count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

void append_row(std::string& out, const std::uint8_t* bits, int width) {
  int end = width;
  while (end > 0 && bits[end - 1] == 0) --end;  // a row may stop at its last set sixel
  for (int x = 0; x < end;) {
    int run = 1;
    while (x + run < end && bits[x + run] == bits[x]) ++run;
    // The six bits select a character from 63 on: rows 0 and 2 set give 5, so 68, 'D'.
    append_run(out, static_cast<char>(63 + bits[x]), run);
    x += run;
  }
}

}  // namespace

std::string encode_sixel(const Page& page, const PixelLayout& layout) {
  const int width = layout.margin_left + layout.width;
  const int height = layout.margin_top + layout.height;
  const std::vector<std::uint8_t> picture = scale_page(page, layout.width, layout.height);

  // No aspect of its own (1:1 from the raster attributes), unset sixels left
  // alone: every pixel here is set anyway.
  std::string out = "\x1bP0;1;0q\"1;1;";
  append_number(out, width);
  out += ';';
  append_number(out, height);
  for (int colour = 0; colour < 16; ++colour) {
    const Rgb& c = palette[static_cast<std::size_t>(colour)];
    out += '#';
    append_number(out, colour);
    out += ";2;";
    append_number(out, percent(c.r));
    out += ';';
    append_number(out, percent(c.g));
    out += ';';
    append_number(out, percent(c.b));
  }

  // Sixteen planes of `width` bytes; bit dy of a byte is the pixel dy rows below the band's top.
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(16 * width));
  for (int top = 0; top < height; top += band_rows) {
    std::fill(bits.begin(), bits.end(), 0);
    unsigned present = 0;
    for (int dy = 0; dy < band_rows && top + dy < height; ++dy) {
      const std::uint8_t bit = static_cast<std::uint8_t>(1 << dy);
      const int y = top + dy - layout.margin_top;
      // Top margin rows are colour 0 and have no picture row to index: with margin_top 4, dy 0 to
      // 3 of the first band end here and dy 4 reads row 0.
      if (y < 0) {
        for (int x = 0; x < width; ++x) bits[static_cast<std::size_t>(x)] |= bit;
        present |= 1;
        continue;
      }
      for (int x = 0; x < layout.margin_left; ++x) bits[static_cast<std::size_t>(x)] |= bit;
      if (layout.margin_left > 0) present |= 1;
      const std::uint8_t* row = &picture[static_cast<std::size_t>(y) * layout.width];
      for (int x = 0; x < layout.width; ++x) {
        const int colour = row[x];
        bits[static_cast<std::size_t>(colour * width + layout.margin_left + x)] |= bit;
        present |= 1u << colour;
      }
    }
    bool first = true;
    for (int colour = 0; colour < 16; ++colour) {
      if (!(present & (1u << colour))) continue;
      if (!first) out += '$';  // back to the band's start for the next colour
      first = false;
      out += '#';
      append_number(out, colour);
      append_row(out, &bits[static_cast<std::size_t>(colour * width)], width);
    }
    // Moves down a band, except after the last, which may be short: a height of 20 leaves two rows
    // from 18.
    if (top + band_rows < height) out += '-';
  }
  out += "\x1b\\";
  return out;
}

SixelCanvas::SixelCanvas(int columns, int rows, int cell_width, int cell_height, ColourDepth depth,
                         int largest_width, int largest_height)
    : layout_(PixelLayout::fit(columns, rows, cell_width, cell_height, 1, largest_width,
                               largest_height)),
      cleared_(text_cells::encode_clear(TerminalLayout::fit(columns, rows), depth)) {}

std::string_view SixelCanvas::clear() {
  return cleared_;
}

// The key alone decides a hit, so one key must stand for one page's content. The view points into
// a kept entry and must be used before a later draw drops it.
std::string_view SixelCanvas::draw(const Page& page, PageKey key) {
  for (const Made& made : made_) {
    if (made.key == key) return made.bytes;
  }
  std::string bytes = "\x1b[?2026h\x1b[";
  append_number(bytes, layout_.first_row + 1);
  bytes += ';';
  append_number(bytes, layout_.first_column + 1);
  bytes += 'H';
  bytes += encode_sixel(page, layout_);
  bytes += "\x1b[?2026l";
  if (made_.size() >= pages_kept) made_.erase(made_.begin());
  made_.push_back({key, std::move(bytes)});
  return made_.back().bytes;
}

}  // namespace ringsweep
