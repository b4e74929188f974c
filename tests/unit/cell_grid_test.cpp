#include "services/platform/terminal/canvas/cell_grid.h"
#include "services/platform/terminal/canvas/cell_canvas.h"
#include "services/platform/terminal/canvas/screen_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <utility>

namespace ringsweep {
namespace {

struct Fit {
  int columns, rows, x_pixels, y_pixels;
  TerminalLayout layout;
};

class LayoutFit : public ::testing::TestWithParam<Fit> {};

TEST_P(LayoutFit, LargestCentredFourByThreeForTheCellShape) {
  const Fit& fit = GetParam();
  EXPECT_EQ(TerminalLayout::fit(fit.columns, fit.rows, fit.x_pixels, fit.y_pixels), fit.layout);
}

// The picture's shape in pixels is given after each row where the cells have a
// known shape: width x cell width / (height x cell height).
INSTANTIATE_TEST_SUITE_P(
    Sizes, LayoutFit,
    ::testing::Values(
        // No size in pixels: cells of 1 x 2.
        Fit{80, 24, 0, 0, {80, 24, 8, 0, 64, 24, false}},
        Fit{200, 62, 0, 0, {200, 62, 17, 0, 165, 62, false}},
        Fit{160, 60, 0, 0, {160, 60, 0, 0, 160, 60, false}},
        Fit{100, 80, 0, 0, {100, 80, 0, 21, 100, 38, false}},
        Fit{40, 12, 0, 0, {40, 12, 4, 0, 32, 12, false}},
        Fit{39, 30, 0, 0, {39, 30, 0, 0, 0, 0, true}},
        Fit{120, 11, 0, 0, {120, 11, 0, 0, 0, 0, true}},
        Fit{39, 30, 351, 570, {39, 30, 0, 0, 0, 0, true}},
        // Cells of 8 x 16 fit as the 1 x 2 default does.
        Fit{80, 24, 640, 384, {80, 24, 8, 0, 64, 24, false}},
        // 9 x 19 cells: 900 x 684 px = 1.316 (as 1 x 2 it would be 900 x 722).
        Fit{100, 40, 900, 760, {100, 40, 0, 2, 100, 36, false}},
        // 15 x 19 cells, wide: 1005 x 760 px = 1.322.
        Fit{100, 40, 1500, 760, {100, 40, 16, 0, 67, 40, false}},
        // 9 x 28 cells, tall: 900 x 672 px = 1.339.
        Fit{100, 40, 900, 1120, {100, 40, 0, 8, 100, 24, false}},
        // 10 x 19 cells at 200 x 62: 1480 x 1116 px = 1.326.
        Fit{200, 62, 2000, 1116, {200, 62, 26, 0, 148, 62, false}},
        // 9 x 19 cells, maximised: 2052 x 1539 px = 1.333.
        Fit{318, 81, 2862, 1539, {318, 81, 45, 0, 228, 81, false}},
        // 9 x 19 cells at the smallest size: 297 x 228 px = 1.303.
        Fit{40, 12, 360, 228, {40, 12, 3, 0, 33, 12, false}},
        // The shapes at the ends of what is trusted: square cells (10 x 10,
        // 320 x 240 px) and cells four times as tall as wide (8 x 32, 640 x 480 px).
        Fit{80, 24, 800, 240, {80, 24, 24, 0, 32, 24, false}},
        Fit{80, 24, 640, 768, {80, 24, 0, 4, 80, 15, false}},
        // Sizes no text cell has are not trusted: one pixel a cell, one of the
        // two missing, cells wider than tall, cells 340 times as tall as wide,
        // and the largest values the fields hold.
        Fit{80, 24, 80, 24, {80, 24, 8, 0, 64, 24, false}},
        Fit{80, 24, 640, 0, {80, 24, 8, 0, 64, 24, false}},
        Fit{80, 24, 0, 384, {80, 24, 8, 0, 64, 24, false}},
        Fit{80, 24, 1536, 240, {80, 24, 8, 0, 64, 24, false}},
        Fit{80, 24, 640, 65535, {80, 24, 8, 0, 64, 24, false}},
        // However large the terminal says it is, the picture stops growing at
        // 1280 cells across.
        Fit{2000, 1000, 0, 0, {2000, 1000, 360, 260, 1280, 480, false}},
        Fit{65535, 65535, 0, 0, {65535, 65535, 32127, 32527, 1280, 480, false}},
        Fit{65535, 65535, 65535, 65535, {65535, 65535, 32127, 32527, 1280, 480, false}}));

// Whatever the terminal says about its pixels, the picture is a non-empty
// area inside the terminal.
TEST(LayoutFit, AnyPixelSizeKeepsThePictureInsideTheTerminal) {
  const int pixel_sizes[] = {0, 1, 2, 7, 80, 255, 639, 1000, 4096, 32767, 65535};
  for (const auto& [columns, rows] :
       {std::pair{40, 12}, {41, 200}, {80, 24}, {200, 62}, {318, 81}, {1000, 13}, {65535, 65535}}) {
    for (const int x_pixels : pixel_sizes) {
      for (const int y_pixels : pixel_sizes) {
        const TerminalLayout layout = TerminalLayout::fit(columns, rows, x_pixels, y_pixels);
        SCOPED_TRACE(::testing::Message() << columns << " x " << rows << " cells, " << x_pixels
                                          << " x " << y_pixels << " px");
        ASSERT_FALSE(layout.too_small);
        EXPECT_GT(layout.width, 0);
        EXPECT_GT(layout.height, 0);
        EXPECT_GE(layout.left, 0);
        EXPECT_GE(layout.top, 0);
        EXPECT_LE(layout.left + layout.width, columns);
        EXPECT_LE(layout.top + layout.height, rows);
      }
    }
  }
}

Page page_with(std::initializer_list<std::tuple<int, int, int>> pixels) {
  Page page{};
  for (auto [x, y, colour] : pixels)
    page[static_cast<std::size_t>(y * screen_width + x)] = static_cast<std::uint8_t>(colour);
  return page;
}

TEST(RenderCells, AtFullSizeEveryPixelHasItsOwnDot) {
  const TerminalLayout layout = TerminalLayout::fit(160, 60);  // 320 x 240 dots
  // Pixels (0,0) and (1,0) share cell (0,0); (3,1) is in cell (1,0).
  const CellGrid cells =
      text_cells::render(page_with({{0, 0, 12}, {1, 0, 9}, {3, 1, 9}}), layout, CellStyle::braille);
  EXPECT_EQ(cells.at(0, 0).dots, 0x01 | 0x08);
  EXPECT_EQ(cells.at(1, 0).dots, 0x10);
  EXPECT_EQ(cells.at(1, 0).colour, 9);
  EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](const Cell& c) { return c.dots; }), 2);
}

// At full size 240 dot rows show the 200 pixel rows: every pixel row has a
// dot row of its own, and every fifth one two.
struct PixelDots {
  int x, y;           // the one lit pixel
  int column, row;    // the cell it lights
  std::uint8_t dots;  // the braille dots it lights there
};

class OnePixel : public ::testing::TestWithParam<PixelDots> {};

TEST_P(OnePixel, LightsItsOwnDotsInItsOwnCell) {
  const PixelDots& p = GetParam();
  const TerminalLayout layout = TerminalLayout::fit(160, 60);
  const CellGrid cells =
      text_cells::render(page_with({{p.x, p.y, 12}}), layout, CellStyle::braille);
  EXPECT_EQ(cells.at(p.column, p.row), (Cell{p.dots, 12}));
  EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](const Cell& c) { return c.dots; }), 1);
}

INSTANTIATE_TEST_SUITE_P(FullSize, OnePixel,
                         ::testing::Values(PixelDots{0, 0, 0, 0, 0x01},  // dot row 1
                                           PixelDots{1, 0, 0, 0, 0x08},
                                           PixelDots{3, 1, 1, 0, 0x10},         // dot row 2
                                           PixelDots{0, 2, 0, 0, 0x04 | 0x40},  // rows 3 and 4
                                           PixelDots{0, 5, 0, 1, 0x04},         // row 3
                                           PixelDots{3, 6, 1, 1, 0x80},         // row 4
                                           PixelDots{319, 199, 159, 59, 0x80}));

// Smaller pictures of every shape, in dots for the 320 x 200 pixels.
class SmallPicture : public ::testing::TestWithParam<TerminalLayout> {};

TEST_P(SmallPicture, LosesNoPoint) {
  const TerminalLayout& layout = GetParam();
  // Lit pixels far enough apart that no two can share a dot.
  Page page{};
  int lit = 0;
  for (int y = 2; y < 200; y += 9) {
    for (int x = 3; x < 320; x += 11) {
      page[static_cast<std::size_t>(y * screen_width + x)] = 9;
      ++lit;
    }
  }
  int dots = 0;
  for (const Cell& cell : text_cells::render(page, layout, CellStyle::braille))
    dots += std::popcount(cell.dots);
  EXPECT_EQ(dots, lit);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SmallPicture,
                         ::testing::Values(TerminalLayout::fit(40, 12),              // 64 x 48
                                           TerminalLayout::fit(40, 12, 360, 228),    // 66 x 48
                                           TerminalLayout::fit(100, 40, 1500, 760),  // 134 x 160
                                           TerminalLayout::fit(100, 40, 900, 1120),  // 200 x 96
                                           TerminalLayout::fit(80, 24, 800, 240)));  // 64 x 96

TEST(RenderCells, ACellTakesItsMostFrequentLitColour) {
  const TerminalLayout layout = TerminalLayout::fit(160, 60);
  const CellGrid cells = text_cells::render(
      page_with({{0, 0, 12}, {1, 0, 9}, {0, 1, 9}, {4, 0, 12}}), layout, CellStyle::braille);
  EXPECT_EQ(cells.at(0, 0).colour, 9);
  EXPECT_EQ(cells.at(2, 0).colour, 12);
}

// More cells than an int counts, as a terminal may claim: only the
// picture's own cells are laid out, and they are addressed where they are.
TEST(RenderCells, AHugeTerminalLaysOutOnlyThePicture) {
  const TerminalLayout layout = TerminalLayout::fit(65535, 65535);
  const CellGrid cells =
      text_cells::render(page_with({{0, 0, 12}, {319, 199, 9}}), layout, CellStyle::braille);
  ASSERT_EQ(cells.size(), std::size_t{1280} * 480);
  EXPECT_EQ(cells.at(0, 0), (Cell{0xff, 12})) << "8 x 8 dots for a pixel: all of a cell's";
  EXPECT_EQ(cells.at(1279, 479), (Cell{0xff, 9}));
  const std::string bytes = text_cells::encode_changes(CellGrid(layout), cells, layout,
                                                       CellStyle::braille, ColourDepth::direct);
  EXPECT_NE(bytes.find("\x1b[32528;32128H"), std::string::npos);
  EXPECT_NE(bytes.find("\x1b[33007;"), std::string::npos) << "the picture's last row";
}

TEST(EncodeChanges, RewritesOnlyChangedCellsWithOneColourChangePerRun) {
  const TerminalLayout layout = TerminalLayout::fit(80, 24);
  const CellGrid blank(layout);
  CellGrid after = blank;
  after.at(10 - layout.left, 5) = {0x01, 12};
  after.at(11 - layout.left, 5) = {0x02, 12};
  after.at(70 - layout.left, 9) = {0x40, 9};
  const std::string bytes =
      text_cells::encode_changes(blank, after, layout, CellStyle::braille, ColourDepth::direct);
  EXPECT_TRUE(bytes.starts_with("\x1b[?2026h"));
  EXPECT_TRUE(bytes.ends_with("\x1b[?2026l"));
  EXPECT_NE(bytes.find("\x1b[6;11H\x1b[38;2;255;85;85m\xe2\xa0\x81\xe2\xa0\x82"),
            std::string::npos);
  EXPECT_NE(bytes.find("\x1b[10;71H\x1b[38;2;85;85;255m\xe2\xa1\x80"), std::string::npos);
  EXPECT_EQ(
      text_cells::encode_changes(after, after, layout, CellStyle::braille, ColourDepth::direct),
      "\x1b[?2026h\x1b[0;48;2;0;0;0m\x1b[?2026l");
}

TEST(EncodeChanges, ANearbyChangeRewritesTheGapInsteadOfMoving) {
  const TerminalLayout layout = TerminalLayout::fit(80, 24);
  CellGrid before(layout);
  before.at(21 - layout.left, 3) = {0x01, 9};
  CellGrid after = before;
  after.at(20 - layout.left, 3) = {0x01, 9};
  after.at(22 - layout.left, 3) = {0x01, 9};
  const std::string bytes = text_cells::encode_changes(before, after, layout, CellStyle::braille,
                                                       ColourDepth::palette256);
  EXPECT_NE(bytes.find("\x1b[4;21H\x1b[38;5;63m\xe2\xa0\x81\xe2\xa0\x81\xe2\xa0\x81"),
            std::string::npos);
  EXPECT_EQ(bytes.find("\x1b[4;23H"), std::string::npos);
}

TEST(Nearest256, PaletteColoursMapIntoTheCubeOrGreyRamp) {
  EXPECT_EQ(nearest_256(0), 16);
  EXPECT_EQ(nearest_256(15), 231);
  EXPECT_EQ(nearest_256(9), 63);    // (95, 95, 255)
  EXPECT_EQ(nearest_256(12), 203);  // (255, 95, 95)
  EXPECT_EQ(nearest_256(7), 248);   // grey 168
  for (int colour = 0; colour < 16; ++colour) EXPECT_GE(nearest_256(colour), 16) << colour;
}

}  // namespace
}  // namespace ringsweep
