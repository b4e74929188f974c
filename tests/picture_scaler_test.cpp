#include "services/platform/picture_scaler.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "services/palette.h"

namespace ringsweep {
namespace {

std::uint32_t argb(int colour) {
  const Rgb& c = palette[static_cast<std::size_t>(colour)];
  return 0xff000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
}

// A page of vertical and horizontal stripes in all sixteen colours.
Page stripes() {
  Page page{};
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) {
      page[static_cast<std::size_t>(y * screen_width + x)] =
          static_cast<std::uint8_t>((x + 3 * y) % 16);
    }
  }
  return page;
}

std::vector<std::uint32_t> scaled(const Page& page, int width, int height) {
  PictureScaler scaler;
  scaler.resize(width, height);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width * height));
  scaler.scale(page, out.data(), width);
  return out;
}

TEST(PictureScaler, WholeNumberScalesAreExactBlocks) {
  const Page page = stripes();
  const std::vector<std::uint32_t> out = scaled(page, 960, 600);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 960; ++x) {
      ASSERT_EQ(out[static_cast<std::size_t>(y * 960 + x)], argb(pixel_at(page, x / 3, y / 3)))
          << x << "," << y;
    }
  }
}

// From two screen pixels per picture pixel up, the screen pixel under each
// picture pixel's centre lies wholly inside it.
TEST(PictureScaler, EveryBlockCentreKeepsItsColourAtTheFourByThreeShape) {
  const Page page = stripes();
  for (auto [width, height] : {std::pair{960, 720}, {640, 480}, {1440, 1080}, {1280, 960}}) {
    const std::vector<std::uint32_t> out = scaled(page, width, height);
    for (int y = 0; y < screen_height; ++y) {
      const int sy = static_cast<int>((y + 0.5) * height / screen_height);
      for (int x = 0; x < screen_width; ++x) {
        const int sx = static_cast<int>((x + 0.5) * width / screen_width);
        ASSERT_EQ(out[static_cast<std::size_t>(sy * width + sx)], argb(pixel_at(page, x, y)))
            << width << "x" << height << " at picture pixel " << x << "," << y;
      }
    }
  }
}

TEST(PictureScaler, ARowAcrossAnEdgeMixesTheTwoByTheShareItCovers) {
  Page page{};
  for (int x = 0; x < screen_width; ++x) page[static_cast<std::size_t>(screen_width + x)] = 15;
  // At 3.6 rows per pixel, output row 3 covers 0.6 of picture row 0 (black)
  // and 0.4 of row 1 (white): 0.4 x 255 = 102.
  const std::vector<std::uint32_t> out = scaled(page, 960, 720);
  EXPECT_EQ(out[3 * 960] & 0xff, 102u);
  EXPECT_EQ(out[2 * 960], argb(0));
  EXPECT_EQ(out[4 * 960], argb(15));
  // No row stands out: every row is black, white, or the one mix at an edge.
  std::set<std::uint32_t> shades;
  for (int y = 0; y < 720; ++y) shades.insert(out[static_cast<std::size_t>(y * 960)]);
  EXPECT_LE(shades.size(), 4u);
}

TEST(PictureScaler, ScalingDownTakesThePixelUnderEachCentre) {
  const Page page = stripes();
  const std::vector<std::uint32_t> out = scaled(page, 160, 100);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 160; ++x) {
      ASSERT_EQ(out[static_cast<std::size_t>(y * 160 + x)],
                argb(pixel_at(page, 2 * x + 1, 2 * y + 1)));
    }
  }
}

}  // namespace
}  // namespace ringsweep
