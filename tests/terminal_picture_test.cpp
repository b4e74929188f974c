/*
 * Checks how a 320 x 200 page becomes text cells and how cells become terminal bytes.
 * TerminalLayout::fit places the picture, text_cells::render turns the page's pixels into braille
 * cells there, and encode_changes writes the difference between two grids as escape codes. The
 * tests take these steps apart, build small inputs by hand and compare exact dots, colours or
 * bytes; nearest_256 is checked alone.
 */
#include "services/platform/terminal_picture.h"
#include "services/platform/cell_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

namespace ringsweep {
namespace {

struct Fit {
  int columns, rows;
  TerminalLayout layout;
};

class LayoutFit : public ::testing::TestWithParam<Fit> {};

// A cell counts as twice as tall as wide, so 4:3 means 8 columns to 3 rows: 24 rows take 64
// columns, which leaves 8 on the left of 80. 62 rows give 165.3 columns, rounded to 165, and 100
// columns give 37.5 rows, rounded to 38.
TEST_P(LayoutFit, LargestCentredFourByThree) {
  EXPECT_EQ(TerminalLayout::fit(GetParam().columns, GetParam().rows), GetParam().layout);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LayoutFit,
                         ::testing::Values(Fit{80, 24, {80, 24, 8, 0, 64, 24, false}},
                                           Fit{200, 62, {200, 62, 17, 0, 165, 62, false}},
                                           Fit{160, 60, {160, 60, 0, 0, 160, 60, false}},
                                           Fit{100, 80, {100, 80, 0, 21, 100, 38, false}},
                                           Fit{40, 12, {40, 12, 4, 0, 32, 12, false}},
                                           Fit{39, 30, {39, 30, 0, 0, 0, 0, true}},
                                           Fit{120, 11, {120, 11, 0, 0, 0, 0, true}}));

Page page_with(std::initializer_list<std::tuple<int, int, int>> pixels) {
  Page page{};
  for (auto [x, y, colour] : pixels)
    page[static_cast<std::size_t>(y * screen_width + x)] = static_cast<std::uint8_t>(colour);
  return page;
}

const Cell& cell_at(const CellGrid& cells, const TerminalLayout& layout, int column, int row) {
  return cells.at(layout.left + column, layout.top + row);
}

TEST(RenderCells, AtFullSizeEveryPixelHasItsOwnDot) {
  const TerminalLayout layout = TerminalLayout::fit(160, 60);  // 320 x 240 dots
  // Pixels (0,0) and (1,0) share cell (0,0); (3,1) is in cell (1,0).
  const CellGrid cells =
      text_cells::render(page_with({{0, 0, 12}, {1, 0, 9}, {3, 1, 9}}), layout, CellStyle::braille);
  EXPECT_EQ(cell_at(cells, layout, 0, 0).dots, 0x01 | 0x08);
  EXPECT_EQ(cell_at(cells, layout, 1, 0).dots, 0x10);
  EXPECT_EQ(cell_at(cells, layout, 1, 0).colour, 9);
  EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](const Cell& c) { return c.dots; }), 2);
}

TEST(RenderCells, ASmallPictureLosesNoPoint) {
  const TerminalLayout layout = TerminalLayout::fit(40, 12);  // 64 x 48 dots for 320 x 200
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
  // The steps of 11 and 9 pixels exceed the 5 x 4.2 pixels that one dot covers, so the 29 x 22 =
  // 638 lit pixels must give as many dots.
  EXPECT_EQ(dots, lit);
}

TEST(RenderCells, ACellTakesItsMostFrequentLitColour) {
  const TerminalLayout layout = TerminalLayout::fit(160, 60);
  const CellGrid cells = text_cells::render(
      page_with({{0, 0, 12}, {1, 0, 9}, {0, 1, 9}, {4, 0, 12}}), layout, CellStyle::braille);
  // Colour 9 has two of the three lit pixels in this cell and wins, though 12 holds the top left
  // corner.
  EXPECT_EQ(cell_at(cells, layout, 0, 0).colour, 9);
  EXPECT_EQ(cell_at(cells, layout, 2, 0).colour, 12);
}

TEST(EncodeChanges, RewritesOnlyChangedCellsWithOneColourChangePerRun) {
  const TerminalLayout layout = TerminalLayout::fit(80, 24);
  const CellGrid blank(80, 24);
  CellGrid after = blank;
  after.at(10, 5) = {0x01, 12};
  after.at(11, 5) = {0x02, 12};
  after.at(70, 9) = {0x40, 9};
  const std::string bytes =
      text_cells::encode_changes(blank, after, layout, CellStyle::braille, ColourDepth::direct);
  EXPECT_TRUE(bytes.starts_with("\x1b[?2026h"));
  EXPECT_TRUE(bytes.ends_with("\x1b[?2026l"));
  // Cursor codes count from 1 with the row first, so cell (10, 5) is 6;11. Its neighbour has the
  // same colour and follows with neither a move nor a colour code.
  EXPECT_NE(bytes.find("\x1b[6;11H\x1b[38;2;255;85;85m\xe2\xa0\x81\xe2\xa0\x82"),
            std::string::npos);
  EXPECT_NE(bytes.find("\x1b[10;71H\x1b[38;2;85;85;255m\xe2\xa1\x80"), std::string::npos);
  EXPECT_EQ(
      text_cells::encode_changes(after, after, layout, CellStyle::braille, ColourDepth::direct),
      "\x1b[?2026h\x1b[0;48;2;0;0;0m\x1b[?2026l");
}

TEST(EncodeChanges, ANearbyChangeRewritesTheGapInsteadOfMoving) {
  const TerminalLayout layout = TerminalLayout::fit(80, 24);
  CellGrid before(80, 24);
  before.at(21, 3) = {0x01, 9};
  CellGrid after = before;
  after.at(20, 3) = {0x01, 9};
  after.at(22, 3) = {0x01, 9};
  const std::string bytes = text_cells::encode_changes(before, after, layout, CellStyle::braille,
                                                       ColourDepth::palette256);
  // Cell 21 is unchanged, but its three bytes are cheaper than the seven of a cursor move.
  EXPECT_NE(bytes.find("\x1b[4;21H\x1b[38;5;63m\xe2\xa0\x81\xe2\xa0\x81\xe2\xa0\x81"),
            std::string::npos);
  EXPECT_EQ(bytes.find("\x1b[4;23H"), std::string::npos);
}

TEST(Nearest256, PaletteColoursMapIntoTheCubeOrGreyRamp) {
  // Cube entries are 16 + 36r + 6g + b with levels from 0 to 5: 63 has the levels 1, 1, 5 and 203
  // has 5, 1, 1.
  EXPECT_EQ(nearest_256(0), 16);
  EXPECT_EQ(nearest_256(15), 231);
  EXPECT_EQ(nearest_256(9), 63);    // (95, 95, 255)
  EXPECT_EQ(nearest_256(12), 203);  // (255, 95, 95)
  EXPECT_EQ(nearest_256(7), 248);   // grey 168
  for (int colour = 0; colour < 16; ++colour) EXPECT_GE(nearest_256(colour), 16) << colour;
}

}  // namespace
}  // namespace ringsweep
