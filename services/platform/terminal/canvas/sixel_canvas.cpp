#include "services/platform/terminal/canvas/sixel_canvas.h"

#include <algorithm>

#include "services/palette.h"
#include "services/platform/common/axis_mapping.h"
#include "services/platform/terminal/canvas/screen_codes.h"

namespace ringsweep {

namespace {

constexpr int band_rows = 6;  // a sixel is one column of six pixels
constexpr std::size_t pages_kept = 8;
static_assert(pages_kept <= PageBook::remembered);

void append_number(std::string& out, int value) {
  out += std::to_string(value);
}

// Sixel colours are given in percent.
int percent(int value) {
  return (value * 100 + 127) / 255;
}

// One colour's sixels along a band, runs of four or more as "!count".
void append_run(std::string& out, char sixel, int count) {
  if (count >= 4) {
    out += '!';
    append_number(out, count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

// The image's columns in spans that show the same page column (or, at -1, the
// black margin): a span has the same sixels all the way along, so a band is
// worked out once per span rather than once per pixel.
struct Span {
  int page_column;
  int width;
};

std::vector<Span> column_spans(const PixelLayout& layout) {
  std::vector<Span> spans;
  if (layout.margin_left > 0) spans.push_back({-1, layout.margin_left});
  for (int column : nearest_pixels(layout.width, screen_width)) {
    if (!spans.empty() && spans.back().page_column == column) {
      ++spans.back().width;
    } else {
      spans.push_back({column, 1});
    }
  }
  return spans;
}

// One colour's sixels along a band, span by span, equal neighbours joined in
// one run; the row stops at its last set sixel.
void append_row(std::string& out, const std::uint8_t* bits, const std::vector<Span>& spans) {
  std::size_t end = spans.size();
  while (end > 0 && bits[end - 1] == 0) --end;
  for (std::size_t i = 0; i < end;) {
    int run = 0;
    std::size_t next = i;
    for (; next < end && bits[next] == bits[i]; ++next) run += spans[next].width;
    append_run(out, static_cast<char>(63 + bits[i]), run);
    i = next;
  }
}

// The image's start: no aspect of its own (1:1 from the raster attributes),
// unset sixels left alone (every pixel here is set anyway), and the palette.
std::string sixel_header(int width, int height) {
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
  return out;
}

// The sixels of each colour in the band of six rows from `top`, span by span,
// into `bits` (16 rows of one per span); the colours present, as bits.
unsigned band_bits(const Page& page, const PixelLayout& layout, const std::vector<int>& page_rows,
                   const std::vector<Span>& spans, int top, int height,
                   std::vector<std::uint8_t>& bits) {
  std::fill(bits.begin(), bits.end(), 0);
  unsigned present = 0;
  for (int dy = 0; dy < band_rows && top + dy < height; ++dy) {
    const std::uint8_t bit = static_cast<std::uint8_t>(1 << dy);
    const int y = top + dy - layout.margin_top;
    const std::uint8_t* row = y < 0 ? nullptr
                                    : &page[static_cast<std::size_t>(
                                          page_rows[static_cast<std::size_t>(y)] * screen_width)];
    for (std::size_t i = 0; i < spans.size(); ++i) {
      const int column = spans[i].page_column;
      const int colour = row && column >= 0 ? row[column] & 15 : 0;
      bits[static_cast<std::size_t>(colour) * spans.size() + i] |= bit;
      present |= 1u << colour;
    }
  }
  return present;
}

// A band's rows, one for each colour present.
void append_band(std::string& out, const std::vector<std::uint8_t>& bits,
                 const std::vector<Span>& spans, unsigned present) {
  bool first = true;
  for (int colour = 0; colour < 16; ++colour) {
    if (!(present & (1u << colour))) continue;
    if (!first) out += '$';  // back to the band's start for the next colour
    first = false;
    out += '#';
    append_number(out, colour);
    append_row(out, &bits[static_cast<std::size_t>(colour) * spans.size()], spans);
  }
}

}  // namespace

std::string encode_sixel(const Page& page, const PixelLayout& layout) {
  const int width = layout.margin_left + layout.width;
  const int height = layout.margin_top + layout.height;
  const std::vector<Span> spans = column_spans(layout);
  const std::vector<int> page_rows = nearest_pixels(layout.height, screen_height);

  std::string out = sixel_header(width, height);
  std::vector<std::uint8_t> bits(16 * spans.size());
  for (int top = 0; top < height; top += band_rows) {
    const unsigned present = band_bits(page, layout, page_rows, spans, top, height, bits);
    append_band(out, bits, spans, present);
    if (top + band_rows < height) out += '-';
  }
  out += "\x1b\\";
  return out;
}

SixelCanvas::SixelCanvas(int columns, int rows, int cell_width, int cell_height, ColourDepth depth,
                         int largest_width, int largest_height)
    : layout_(PixelLayout::fit(columns, rows, cell_width, cell_height, 1, largest_width,
                               largest_height)),
      cleared_(clear_screen(TerminalLayout::fit(columns, rows), depth)) {}

std::string_view SixelCanvas::clear() {
  return cleared_;
}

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
