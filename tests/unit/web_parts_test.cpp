#include <gtest/gtest.h>

#include "services/keyboard.h"
#include "services/palette.h"
#include "services/platform/web/web_keys.h"
#include "services/platform/web/web_picture.h"

namespace ringsweep {
namespace {

struct PageKey {
  int number;
  std::optional<std::string> key;
};

class WebKeyString : public ::testing::TestWithParam<PageKey> {};

TEST_P(WebKeyString, GivesTheKeyStringThePollsTest) {
  EXPECT_EQ(web_key_string(GetParam().number), GetParam().key);
}

// The numbers of the page's buttons and keys: Enter, Escape, and the arrows
// as 256 + scan code; a number outside both ranges is no key at all.
INSTANTIATE_TEST_SUITE_P(PageKeys, WebKeyString,
                         ::testing::Values(PageKey{13, enter_key}, PageKey{27, escape_key},
                                           PageKey{256 + 75, left_arrow_key},
                                           PageKey{256 + 77, right_arrow_key}, PageKey{'K', "K"},
                                           PageKey{0, std::string(1, '\0')}, PageKey{255, "\xff"},
                                           PageKey{256 + 72, scan_code_key('H')},
                                           PageKey{-1, std::nullopt}, PageKey{256, std::nullopt},
                                           PageKey{512, std::nullopt}));

TEST(CanvasPixels, EachPixelIsItsPaletteColourOpaqueRowByRow) {
  Page page{};
  // Every colour once along the top row, and one pixel at the far corner.
  for (int colour = 0; colour < 16; ++colour) page[static_cast<std::size_t>(colour * 3)] = colour;
  page[screen_width * screen_height - 1] = 12;
  CanvasPixels pixels;
  pixels.fill(0x5a);
  to_canvas_pixels(page, pixels);
  for (int x = 0; x < screen_width; ++x) {
    for (int y : {0, 1, screen_height - 1}) {
      const std::size_t at = static_cast<std::size_t>(y * screen_width + x) * 4;
      const Rgb expected = palette[pixel_at(page, x, y)];
      EXPECT_EQ(pixels[at], expected.r) << x << "," << y;
      EXPECT_EQ(pixels[at + 1], expected.g) << x << "," << y;
      EXPECT_EQ(pixels[at + 2], expected.b) << x << "," << y;
      EXPECT_EQ(pixels[at + 3], 255) << x << "," << y;
    }
  }
  const std::size_t corner = pixels.size() - 4;
  EXPECT_EQ((Rgb{pixels[corner], pixels[corner + 1], pixels[corner + 2]}), (Rgb{255, 85, 85}));
  EXPECT_EQ((Rgb{pixels[9 * 3 * 4], pixels[9 * 3 * 4 + 1], pixels[9 * 3 * 4 + 2]}),
            (Rgb{85, 85, 255}));
}

}  // namespace
}  // namespace ringsweep
