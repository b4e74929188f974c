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

TEST_P(LayoutFit, LargestCentredFourByThree) {
  EXPECT_EQ(TerminalLayout::fit(GetParam().columns, GetParam().rows), GetParam().layout);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LayoutFit,
    ::testing::Values(
        Fit{80, 24, {80, 24, 8, 0, 64, 24, false}}, Fit{200, 62, {200, 62, 17, 0, 165, 62, false}},
        Fit{160, 60, {160, 60, 0, 0, 160, 60, false}},
        Fit{100, 80, {100, 80, 0, 21, 100, 38, false}}, Fit{40, 12, {40, 12, 4, 0, 32, 12, false}},
        Fit{39, 30, {39, 30, 0, 0, 0, 0, true}}, Fit{120, 11, {120, 11, 0, 0, 0, 0, true}},
        // The picture stops growing at 1280 x 480.
        Fit{2000, 1000, {2000, 1000, 360, 260, 1280, 480, false}},
        Fit{65535, 65535, {65535, 65535, 32127, 32527, 1280, 480, false}}));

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
  EXPECT_EQ(dots, lit);
}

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
