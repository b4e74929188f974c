#include "services/platform/terminal/canvas/cell_canvas.h"
#include "services/palette.h"
#include "services/platform/terminal/canvas/screen_codes.h"
#include "services/platform/terminal/picture_mode.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <random>

namespace ringsweep {
namespace {

// Lit pixels scattered over the page in both colours the figures use.
Page scattered_page(unsigned seed, int count) {
  Page page{};
  std::mt19937 random(seed);
  for (int i = 0; i < count; ++i) {
    const int x = static_cast<int>(random() % screen_width);
    const int y = static_cast<int>(random() % screen_height);
    page[static_cast<std::size_t>(y * screen_width + x)] = i % 3 == 0 ? 12 : 9;
  }
  return page;
}

// The dot that shows pixel `pixel` of `pixels` when there are `dots`: the one
// its centre falls in, scaling down; every dot whose centre pixel it is,
// scaling up.
bool dot_shows(int dot, int dots, int pixel, int pixels) {
  if (dots >= pixels) return (2 * dot + 1) * pixels / (2 * dots) == pixel;
  return (2 * pixel + 1) * dots / (2 * pixels) == dot;
}

struct Size {
  CellStyle style;
  int columns, rows;
};

void PrintTo(const Size& row, std::ostream* out) {
  *out << static_cast<int>(row.style) << " at " << row.columns << " x " << row.rows;
}

class EveryStyle : public ::testing::TestWithParam<Size> {};

// Every lit pixel lights the dots that show it, and a dot is lit only over a
// lit pixel: the picture keeps every point at any size, and adds none.
TEST_P(EveryStyle, LightsExactlyTheDotsOverLitPixels) {
  const auto [style, columns, rows] = GetParam();
  const TerminalLayout layout = TerminalLayout::fit(columns, rows);
  const Page page = scattered_page(7, 400);
  const CellGrid cells = text_cells::render(page, layout, style);
  const int across = text_cells::dots_across(style), down = text_cells::dots_down(style);
  const int dots_x = layout.width * across, dots_y = layout.height * down;
  const auto bit = [&, cell_style = style](int dx, int dy) {
    constexpr std::uint8_t braille[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    return cell_style == CellStyle::braille ? braille[dy][dx] : 1 << (dy * across + dx);
  };
  // The pixels each dot shows, along each axis.
  const auto shown_by = [](int dots, int pixels) {
    std::vector<std::vector<int>> out(static_cast<std::size_t>(dots));
    for (int dot = 0; dot < dots; ++dot) {
      for (int pixel = 0; pixel < pixels; ++pixel) {
        if (dot_shows(dot, dots, pixel, pixels))
          out[static_cast<std::size_t>(dot)].push_back(pixel);
      }
    }
    return out;
  };
  const auto columns_of = shown_by(dots_x, screen_width);
  const auto rows_of = shown_by(dots_y, screen_height);
  for (int dot_y = 0; dot_y < dots_y; ++dot_y) {
    for (int dot_x = 0; dot_x < dots_x; ++dot_x) {
      bool over_lit = false;
      for (int y : rows_of[static_cast<std::size_t>(dot_y)]) {
        for (int x : columns_of[static_cast<std::size_t>(dot_x)]) {
          over_lit = over_lit || pixel_at(page, x, y) != 0;
        }
      }
      const Cell& cell = cells.at(dot_x / across, dot_y / down);
      ASSERT_EQ((cell.dots & bit(dot_x % across, dot_y % down)) != 0, over_lit)
          << "dot " << dot_x << ", " << dot_y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, EveryStyle,
    ::testing::Values(Size{CellStyle::braille, 40, 12}, Size{CellStyle::braille, 200, 62},
                      Size{CellStyle::blocks, 80, 24}, Size{CellStyle::blocks, 200, 62},
                      Size{CellStyle::spaces, 80, 24}, Size{CellStyle::spaces, 318, 81}));

struct Glyph {
  const char* name;
  CellStyle style;
  ColourDepth depth;
  Cell cell;
  std::string bytes;  // after the black background, at the cell's place
};

void PrintTo(const Glyph& row, std::ostream* out) {
  *out << row.name;
}

class Glyphs : public ::testing::TestWithParam<Glyph> {};

TEST_P(Glyphs, ShowACellInItsStyleAndColours) {
  const Glyph& g = GetParam();
  const TerminalLayout layout = TerminalLayout::fit(80, 24);
  const CellGrid blank(layout);
  CellGrid after = blank;
  after.at(30 - layout.left, 2) = g.cell;
  const std::string bytes = text_cells::encode_changes(blank, after, layout, g.style, g.depth);
  const std::string background = g.depth == ColourDepth::console16 ? "\x1b[0;40m"
                                 : g.depth == ColourDepth::direct  ? "\x1b[0;48;2;0;0;0m"
                                                                   : "\x1b[0;48;5;16m";
  EXPECT_EQ(bytes, "\x1b[?2026h" + background + "\x1b[3;31H" + g.bytes + "\x1b[?2026l");
}

INSTANTIATE_TEST_SUITE_P(
    Cells, Glyphs,
    ::testing::Values(
        Glyph{"braille",
              CellStyle::braille,
              ColourDepth::direct,
              {0x41, 12},
              "\x1b[38;2;255;85;85m\xe2\xa1\x81"},
        Glyph{"upper_half",
              CellStyle::blocks,
              ColourDepth::console16,
              {1, 12},
              "\x1b[91m\xe2\x96\x80"},
        Glyph{"lower_half",
              CellStyle::blocks,
              ColourDepth::console16,
              {2, 9},
              "\x1b[94m\xe2\x96\x84"},
        Glyph{"full_block",
              CellStyle::blocks,
              ColourDepth::palette256,
              {3, 9},
              "\x1b[38;5;63m\xe2\x96\x88"},
        Glyph{"dim_colour_on_the_console",
              CellStyle::blocks,
              ColourDepth::console16,
              {3, 4},
              "\x1b[31m\xe2\x96\x88"},
        Glyph{"space", CellStyle::spaces, ColourDepth::direct, {1, 9}, "\x1b[48;2;85;85;255m "},
        Glyph{"space_on_the_console",
              CellStyle::spaces,
              ColourDepth::console16,
              {1, 12},
              "\x1b[41m "}),
    [](const auto& row) { return std::string(row.param.name); });

// The Linux console's own colours for its foreground codes.
const std::map<int, Rgb> console_colours{
    {30, {0, 0, 0}},     {31, {170, 0, 0}},    {32, {0, 170, 0}},    {33, {170, 85, 0}},
    {34, {0, 0, 170}},   {35, {170, 0, 170}},  {36, {0, 170, 170}},  {37, {170, 170, 170}},
    {90, {85, 85, 85}},  {91, {255, 85, 85}},  {92, {85, 255, 85}},  {93, {255, 255, 85}},
    {94, {85, 85, 255}}, {95, {255, 85, 255}}, {96, {85, 255, 255}}, {97, {255, 255, 255}}};

// On the console every lit colour is the code whose colour is the palette's:
// a full block in each of them, and a space on each background it has.
TEST(Console, EveryColourIsTheCodeOfTheSameColour) {
  const TerminalLayout layout = TerminalLayout::fit(80, 24);
  const std::string start = "\x1b[?2026h\x1b[0;40m\x1b[3;31H\x1b[";
  for (int colour = 1; colour < 16; ++colour) {
    for (const CellStyle style : {CellStyle::blocks, CellStyle::spaces}) {
      if (style == CellStyle::spaces && colour >= 8) continue;  // no bright backgrounds
      const CellGrid blank(layout);
      CellGrid after = blank;
      after.at(30 - layout.left, 2) = {
          static_cast<std::uint8_t>(style == CellStyle::blocks ? 3 : 1),
          static_cast<std::uint8_t>(colour)};
      const std::string bytes =
          text_cells::encode_changes(blank, after, layout, style, ColourDepth::console16);
      ASSERT_TRUE(bytes.starts_with(start)) << bytes;
      const int code = std::stoi(bytes.substr(start.size()));
      const int foreground = style == CellStyle::blocks ? code : code - 10;
      ASSERT_TRUE(console_colours.contains(foreground)) << "colour " << colour << ": " << code;
      EXPECT_EQ(console_colours.at(foreground), palette[static_cast<std::size_t>(colour)])
          << "colour " << colour << " as " << code;
    }
  }
}

TEST(Spaces, ABlankCellAfterALitOneGoesBackToBlack) {
  const TerminalLayout layout = TerminalLayout::fit(80, 24);
  CellGrid before(layout);
  before.at(11 - layout.left, 4) = {1, 9};
  CellGrid after(layout);
  after.at(10 - layout.left, 4) = {1, 12};
  const std::string bytes =
      text_cells::encode_changes(before, after, layout, CellStyle::spaces, ColourDepth::palette256);
  EXPECT_EQ(bytes, "\x1b[?2026h\x1b[0;48;5;16m\x1b[5;11H\x1b[48;5;203m \x1b[48;5;16m \x1b[?2026l");
}

// What a canvas sends for each page must be the change from the page the
// screen shows, whether it was just made or kept from an earlier pass.
TEST(CellCanvas, EveryPageIsTheChangeFromThePageOnTheScreen) {
  for (const CellStyle style : {CellStyle::braille, CellStyle::blocks, CellStyle::spaces}) {
    CellCanvas canvas(120, 40, 0, 0, style, ColourDepth::direct);
    const TerminalLayout& layout = canvas.layout();
    std::vector<Page> pages;
    for (unsigned seed = 1; seed <= 6; ++seed) pages.push_back(scattered_page(seed, 300));
    const CellGrid blank(layout);
    // Three passes of the six pages, a skipped page, and a fresh start.
    const std::vector<int> order = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 2, 3, 4, 5, -1, 3, 4};
    const CellGrid* shown = &blank;
    std::vector<CellGrid> rendered;
    for (const Page& page : pages) rendered.push_back(text_cells::render(page, layout, style));
    for (std::size_t step = 0; step < order.size(); ++step) {
      if (order[step] < 0) {
        EXPECT_EQ(canvas.clear(), clear_screen(layout, ColourDepth::direct));
        shown = &blank;
        continue;
      }
      const auto i = static_cast<std::size_t>(order[step]);
      const std::string expected =
          text_cells::encode_changes(*shown, rendered[i], layout, style, ColourDepth::direct);
      ASSERT_EQ(canvas.draw(pages[i], i + 1), expected) << "step " << step;
      shown = &rendered[i];
    }
  }
}

TEST(CellCanvas, ATerminalTooSmallGetsTheNoticeAndNoPicture) {
  CellCanvas canvas(30, 10, 0, 0, CellStyle::blocks, ColourDepth::console16);
  EXPECT_NE(canvas.clear().find("too small: needs 40 x 12"), std::string::npos);
  EXPECT_EQ(canvas.draw(scattered_page(3, 500), 1), "\x1b[?2026h\x1b[0;40m\x1b[?2026l");
}

// Text cells take the cells' shape from the terminal's size in pixels, or,
// where it has none, from the cell size the terminal answered.
struct ShapeSource {
  const char* name;
  int x_pixels, y_pixels, answered_width, answered_height;
};

class CellShape : public ::testing::TestWithParam<ShapeSource> {};

TEST_P(CellShape, FitsThePictureToTheCellsShape) {
  PictureMode mode;
  mode.depth = ColourDepth::direct;
  mode.cell_width = GetParam().answered_width;
  mode.cell_height = GetParam().answered_height;
  const auto canvas = make_canvas(mode, 100, 40, GetParam().x_pixels, GetParam().y_pixels);
  const auto* cells = dynamic_cast<const CellCanvas*>(canvas.get());
  ASSERT_NE(cells, nullptr);
  // 9 x 19 cells: 100 x 36 of them make 900 x 684 pixels.
  EXPECT_EQ(cells->layout(), (TerminalLayout{100, 40, 0, 2, 100, 36, false}));
}

INSTANTIATE_TEST_SUITE_P(Sources, CellShape,
                         ::testing::Values(ShapeSource{"SizeInPixels", 900, 760, 0, 0},
                                           ShapeSource{"AnsweredCellSize", 0, 0, 9, 19},
                                           ShapeSource{"SizeBeforeAnswer", 900, 760, 8, 16}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace ringsweep
