#include <gtest/gtest.h>

#include <array>
#include <map>

#include "services/palette.h"
#include "services/platform/terminal/canvas/pixel_layout.h"
#include "services/platform/terminal/canvas/sixel_canvas.h"
#include "tests/support/scattered_page.h"

namespace ringsweep {
namespace {

using testing::scattered_page;

struct Fit {
  const char* name;
  int columns, rows, cell_width, cell_height, rows_free;
  PixelLayout layout;
};

void PrintTo(const Fit& row, std::ostream* out) {
  *out << row.name;
}

class PixelFit : public ::testing::TestWithParam<Fit> {};

TEST_P(PixelFit, LargestCentredFourByThreeFromACellCorner) {
  const Fit& f = GetParam();
  const bool limited = std::string_view(f.name) == "largest_image";
  EXPECT_EQ(PixelLayout::fit(f.columns, f.rows, f.cell_width, f.cell_height, f.rows_free,
                             limited ? 1000 : 0, limited ? 1000 : 0),
            f.layout);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PixelFit,
    ::testing::Values(
        // 720 x 384 pixels: 512 x 384 at 104, 0.
        Fit{"wide", 80, 24, 9, 16, 0, {80, 24, 9, 16, 104, 0, 512, 384, 11, 0, 5, 0, true}},
        // One row free: 720 x 368, 490 x 368 at 115, 0.
        Fit{"a_row_free", 80, 24, 9, 16, 1, {80, 24, 9, 16, 115, 0, 490, 368, 12, 0, 7, 0, true}},
        // 400 x 800: 400 x 300 at 0, 250; row 12 starts at 240.
        Fit{"tall", 40, 40, 10, 20, 0, {40, 40, 10, 20, 0, 250, 400, 300, 0, 12, 0, 10, true}},
        // 240 x 160: 213 x 160 at 13, 0, too small for the page's 320 columns.
        Fit{"too_few_pixels",
            30,
            10,
            8,
            16,
            0,
            {30, 10, 8, 16, 13, 0, 213, 160, 1, 0, 5, 0, false}},
        // 1400 x 915 for the picture, but the terminal shows images up to 1000
        // x 1000, margin included: 994 x 745 at 203, 85.
        Fit{"largest_image",
            200,
            62,
            7,
            15,
            1,
            {200, 62, 7, 15, 203, 85, 994, 745, 29, 5, 0, 10, true}},
        // Exactly 320 x 240 pixels hold the page; one pixel less across does not.
        Fit{"exactly_320_wide",
            40,
            15,
            8,
            16,
            0,
            {40, 15, 8, 16, 0, 0, 320, 240, 0, 0, 0, 0, true}},
        Fit{"one_pixel_short",
            29,
            15,
            11,
            16,
            0,
            {29, 15, 11, 16, 0, 0, 319, 239, 0, 0, 0, 0, false}},
        // However large the terminal, the picture stops at 2560 x 1920 pixels.
        Fit{"huge_terminal",
            10000,
            10000,
            10,
            20,
            1,
            {10000, 10000, 10, 20, 48720, 99030, 2560, 1920, 4872, 4951, 0, 10, true}},
        Fit{"cells_wider_than_tall", 80, 24, 20, 10, 0, {80, 24, 20, 10}},
        Fit{"absurd_cells", 80, 24, 1000, 2000, 0, {80, 24, 1000, 2000}},
        Fit{"no_pixels", 80, 24, 0, 0, 0, {80, 24, 0, 0}}),
    [](const auto& row) { return std::string(row.param.name); });

// A sixel image read back the way a terminal draws it: colour registers,
// runs, carriage returns and new bands. Unset pixels stay -1.
struct SixelPicture {
  int width = 0, height = 0;
  std::vector<int> pixels;
  std::map<int, Rgb> registers;
  std::map<int, std::array<int, 3>> percents;  // each register as it was given
  int bands = 0;                               // as many as the image's rows need
};

SixelPicture decode_sixel(std::string_view bytes) {
  SixelPicture out;
  const std::size_t start = bytes.find('q');
  const std::size_t end = bytes.find("\x1b\\");
  EXPECT_TRUE(bytes.starts_with("\x1bP0;1;0q"));
  EXPECT_NE(end, std::string_view::npos);
  std::string_view body = bytes.substr(start + 1, end - start - 1);
  const auto number = [&] {
    int value = 0;
    while (!body.empty() && body[0] >= '0' && body[0] <= '9') {
      value = value * 10 + (body[0] - '0');
      body.remove_prefix(1);
    }
    return value;
  };
  EXPECT_EQ(body[0], '"');
  body.remove_prefix(1);
  number();
  body.remove_prefix(1);
  number();
  body.remove_prefix(1);
  out.width = number();
  body.remove_prefix(1);
  out.height = number();
  out.pixels.assign(static_cast<std::size_t>(out.width * out.height), -1);
  int colour = 0, x = 0, band = 0;
  while (!body.empty()) {
    const char c = body[0];
    body.remove_prefix(1);
    if (c == '#') {
      colour = number();
      if (!body.empty() && body[0] == ';') {
        body.remove_prefix(1);
        EXPECT_EQ(number(), 2);
        int rgb[3];
        for (std::size_t i = 0; i < 3; ++i) {
          body.remove_prefix(1);
          out.percents[colour][i] = number();
          rgb[i] = out.percents[colour][i] * 255 / 100;
        }
        out.registers[colour] = {static_cast<std::uint8_t>(rgb[0]),
                                 static_cast<std::uint8_t>(rgb[1]),
                                 static_cast<std::uint8_t>(rgb[2])};
      }
    } else if (c == '$') {
      x = 0;
    } else if (c == '-') {
      x = 0;
      ++band;
    } else {
      int repeat = 1;
      char sixel = c;
      if (c == '!') {
        repeat = number();
        sixel = body[0];
        body.remove_prefix(1);
      }
      EXPECT_GE(sixel, 63);
      EXPECT_LE(sixel, 126);
      for (int r = 0; r < repeat; ++r, ++x) {
        for (int bit = 0; bit < 6; ++bit) {
          if (!((sixel - 63) & (1 << bit))) continue;
          const int y = band * 6 + bit;
          EXPECT_LT(x, out.width);
          EXPECT_LT(y, out.height);
          if (x < out.width && y < out.height) {
            int& pixel = out.pixels[static_cast<std::size_t>(y * out.width + x)];
            EXPECT_EQ(pixel, -1) << "pixel " << x << ", " << y << " set twice";
            pixel = colour;
          }
        }
      }
    }
  }
  out.bands = band + 1;
  return out;
}

class SixelSizes : public ::testing::TestWithParam<std::array<int, 4>> {};

// Every pixel of the image is set once: black up to the picture, then the
// page widened by the pixel under each centre.
TEST_P(SixelSizes, EveryPixelIsThePagePixelUnderItOrTheBlackMargin) {
  const auto [columns, rows, cell_width, cell_height] = GetParam();
  const PixelLayout layout = PixelLayout::fit(columns, rows, cell_width, cell_height, 1);
  ASSERT_TRUE(layout.fits);
  const Page page = scattered_page(11);
  const SixelPicture image = decode_sixel(encode_sixel(page, layout));
  ASSERT_EQ(image.width, layout.margin_left + layout.width);
  ASSERT_EQ(image.height, layout.margin_top + layout.height);
  // No band beyond the last row: a terminal would draw the image taller and
  // may scroll the screen.
  EXPECT_EQ(image.bands, (image.height + 5) / 6);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const int px = x - layout.margin_left, py = y - layout.margin_top;
      const int want = px < 0 || py < 0
                           ? 0
                           : pixel_at(page, (2 * px + 1) * screen_width / (2 * layout.width),
                                      (2 * py + 1) * screen_height / (2 * layout.height));
      ASSERT_EQ(image.pixels[static_cast<std::size_t>(y * image.width + x)], want)
          << x << ", " << y;
    }
  }
  // Every register in the palette's colour, in the nearest whole percent:
  // 85 and 170 of 255 are a third and two thirds, 33 and 67.
  const std::map<int, int> nearest_percent{{0, 0}, {85, 33}, {170, 67}, {255, 100}};
  ASSERT_EQ(image.percents.size(), 16u);
  for (int colour = 0; colour < 16; ++colour) {
    const Rgb& want = palette[static_cast<std::size_t>(colour)];
    EXPECT_EQ(image.percents.at(colour),
              (std::array{nearest_percent.at(want.r), nearest_percent.at(want.g),
                          nearest_percent.at(want.b)}))
        << "colour " << colour;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, SixelSizes,
                         ::testing::Values(std::array{80, 24, 9, 16}, std::array{80, 24, 10, 20},
                                           std::array{200, 62, 7, 14}, std::array{43, 30, 8, 17}));

TEST(SixelCanvas, APageSeenBeforeGetsTheSameBytesAtTheImageCorner) {
  SixelCanvas canvas(80, 24, 9, 16, ColourDepth::direct);
  const Page a = scattered_page(1), b = scattered_page(2);
  const std::string first(canvas.draw(a, 1));
  EXPECT_EQ(first, "\x1b[?2026h\x1b[1;13H" + encode_sixel(a, canvas.layout()) + "\x1b[?2026l");
  EXPECT_NE(std::string(canvas.draw(b, 2)), first);
  EXPECT_EQ(std::string(canvas.draw(a, 1)), first);
}

}  // namespace
}  // namespace ringsweep
