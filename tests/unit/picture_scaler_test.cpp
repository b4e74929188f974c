#include "services/platform/common/picture_scaler.h"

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

// Lit points far enough apart that no two share an output pixel at the sizes
// below, in every colour, on black.
Page scattered_points() {
  Page page{};
  for (int y = 1; y < screen_height; y += 5) {
    for (int x = (y * 3) % 4; x < screen_width; x += 4) {
      page[static_cast<std::size_t>(y * screen_width + x)] =
          static_cast<std::uint8_t>(1 + (x / 4 + y) % 15);
    }
  }
  return page;
}

struct Shrink {
  int width, height;
};

class ScalingDown : public ::testing::TestWithParam<Shrink> {};

// Each picture pixel goes to the output pixel its centre falls in, as in the
// terminal's picture; a lit one keeps its colour there.
TEST_P(ScalingDown, KeepsEveryLitPointInItsOwnColour) {
  const auto [width, height] = GetParam();
  const Page page = scattered_points();
  const std::vector<std::uint32_t> out = scaled(page, width, height);
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) {
      const int colour = pixel_at(page, x, y);
      if (colour == 0) continue;
      const int ox = (2 * x + 1) * width / (2 * screen_width);
      const int oy = (2 * y + 1) * height / (2 * screen_height);
      ASSERT_EQ(out[static_cast<std::size_t>(oy * width + ox)], argb(colour))
          << width << "x" << height << " at picture pixel " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScalingDown,
                         ::testing::Values(Shrink{160, 100}, Shrink{213, 160}, Shrink{180, 135},
                                           Shrink{300, 190}, Shrink{319, 199}));

TEST(PictureScaler, ScalingDownShowsTheCommonestLitColourAndBlackOnlyWhereNothingIsLit) {
  Page page{};
  // One output pixel of a half-size picture takes pixels (0..1, 0..1).
  page[0] = 9;
  page[1] = 12;
  page[screen_width] = 12;
  const std::vector<std::uint32_t> out = scaled(page, 160, 100);
  EXPECT_EQ(out[0], argb(12));
  EXPECT_EQ(out[1], argb(0));
}

TEST(PictureScaler, ShrinkingOneWayAndGrowingTheOtherKeepsEveryLitPoint) {
  const Page page = scattered_points();
  const int width = 300, height = 225;  // 320 columns into 300, 200 rows into 225
  const std::vector<std::uint32_t> out = scaled(page, width, height);
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) {
      if (pixel_at(page, x, y) == 0) continue;
      const int ox = (2 * x + 1) * width / (2 * screen_width);
      const int oy = static_cast<int>((y + 0.5) * height / screen_height);
      EXPECT_NE(out[static_cast<std::size_t>(oy * width + ox)], argb(0)) << x << "," << y;
    }
  }
}

// Bringing a scaled page up to date by scaling only the part that changed
// gives every pixel of scaling the new page whole.
class ChangedArea : public ::testing::TestWithParam<Shrink> {};

TEST_P(ChangedArea, RescaledAloneGivesTheWholeNewPicture) {
  const auto [width, height] = GetParam();
  PictureScaler scaler;
  scaler.resize(width, height);
  const Page before = stripes();
  Page after = before;
  for (auto [x, y] : {std::pair{40, 17}, {41, 90}, {203, 33}, {0, 0}}) {
    after[static_cast<std::size_t>(y * screen_width + x)] = 12;
  }
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width * height));
  scaler.scale(before, out.data(), width);
  const Area area = scaler.changed_area(before, after);
  ASSERT_GT(area.width * area.height, 0);
  scaler.scale_area(after, area, out.data() + area.y * width + area.x, width);
  EXPECT_EQ(out, scaled(after, width, height));
  EXPECT_EQ(scaler.changed_area(after, after).width * scaler.changed_area(after, after).height, 0);
}

// The same with the changed parts one at a time, for pages as the replay
// shows them one after the other: arcs moved all over the picture.
TEST_P(ChangedArea, RescalingEachChangedPartGivesTheWholeNewPicture) {
  const auto [width, height] = GetParam();
  PictureScaler scaler;
  scaler.resize(width, height);
  Page before = stripes(), after = before;
  std::uint32_t seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t at = (seed >> 8) % after.size();
    after[at] = static_cast<std::uint8_t>((after[at] + 1 + (seed >> 28)) % 16);
  }
  // A change at each edge and corner, where a blend may reach past the picture.
  for (std::size_t at : {std::size_t{0}, std::size_t{screen_width - 1}, after.size() - 1,
                         after.size() - screen_width}) {
    after[at] = static_cast<std::uint8_t>((after[at] + 5) % 16);
  }
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width * height));
  scaler.scale(before, out.data(), width);
  const std::vector<Area> areas = scaler.changed_areas(before, after);
  ASSERT_FALSE(areas.empty());
  for (const Area& area : areas) {
    ASSERT_GE(area.x, 0);
    ASSERT_GE(area.y, 0);
    ASSERT_LE(area.x + area.width, width);
    ASSERT_LE(area.y + area.height, height);
    scaler.scale_area(after, area, out.data() + area.y * width + area.x, width);
  }
  EXPECT_EQ(out, scaled(after, width, height));
  EXPECT_TRUE(scaler.changed_areas(after, after).empty());
}

// A window too thin for a single picture pixel shows nothing, so nothing in
// it ever needs to be brought up to date.
TEST(PictureScaler, AnOutputWithNoPixelsHasNoChangedParts) {
  for (auto [width, height] : {std::pair{1, 0}, {0, 1}, {0, 0}, {959, 0}}) {
    PictureScaler scaler;
    scaler.resize(width, height);
    Page after = stripes();
    after[0] = static_cast<std::uint8_t>((after[0] + 1) % 16);
    EXPECT_TRUE(scaler.changed_areas(stripes(), after).empty()) << width << "x" << height;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChangedArea,
                         ::testing::Values(Shrink{960, 720}, Shrink{1280, 960}, Shrink{533, 400},
                                           Shrink{1920, 1440}, Shrink{160, 120}, Shrink{2880, 2160},
                                           Shrink{330, 247}, Shrink{400, 150}));

// One changed pixel anywhere, at any size smaller or larger than the
// picture: the area to scale again lies inside the output and brings it up
// to date.
TEST_P(ChangedArea, OneChangedPixelAnywhereIsBroughtUpToDate) {
  const auto [width, height] = GetParam();
  PictureScaler scaler;
  scaler.resize(width, height);
  const Page before = stripes();
  for (auto [x, y] : {std::pair{0, 0}, {319, 199}, {300, 20}, {160, 100}, {5, 190}}) {
    Page after = before;
    after[static_cast<std::size_t>(y * screen_width + x)] = 12;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width * height));
    scaler.scale(before, out.data(), width);
    const Area area = scaler.changed_area(before, after);
    ASSERT_TRUE(area.x >= 0 && area.y >= 0 && area.width >= 0 && area.height >= 0 &&
                area.x + area.width <= width && area.y + area.height <= height)
        << width << "x" << height << " changed at " << x << "," << y;
    scaler.scale_area(after, area, out.data() + area.y * width + area.x, width);
    EXPECT_EQ(out, scaled(after, width, height))
        << width << "x" << height << " changed at " << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Shrinking, ChangedArea,
                         ::testing::Values(Shrink{200, 150}, Shrink{319, 199}, Shrink{100, 320},
                                           Shrink{640, 120}, Shrink{3, 2}));

// Every output size from 0 x 0 up, slivers of one pixel included, scales
// without a fault; one with no pixels along either side has none at all.
TEST(PictureScaler, EverySizeFromNothingUpScales) {
  std::vector<std::pair<int, int>> sizes;
  for (int width = 0; width <= 12; ++width) {
    for (int height = 0; height <= 12; ++height) sizes.emplace_back(width, height);
  }
  for (int length : {100, 199, 200, 201, 320, 400, 720}) {
    for (int thin : {0, 1, 2}) {
      sizes.emplace_back(thin, length);
      sizes.emplace_back(length, thin);
    }
  }
  const Page before = stripes();
  Page after = before;
  after[0] = 12;
  after[screen_width * screen_height - 1] = 12;
  PictureScaler reused;
  for (const auto& [width, height] : sizes) {
    for (PictureScaler* scaler : {&reused, static_cast<PictureScaler*>(nullptr)}) {
      PictureScaler fresh;
      PictureScaler& s = scaler ? *scaler : fresh;
      s.resize(width, height);
      const bool empty = width <= 0 || height <= 0;
      ASSERT_EQ(s.width(), empty ? 0 : width) << width << "x" << height;
      ASSERT_EQ(s.height(), empty ? 0 : height) << width << "x" << height;
      std::vector<std::uint32_t> out(static_cast<std::size_t>(s.width() * s.height()) + 1, 7u);
      s.scale(after, out.data(), s.width());
      EXPECT_EQ(out.back(), 7u) << width << "x" << height << " wrote past its output";
      const Area area = s.changed_area(before, after);
      ASSERT_TRUE(area.x >= 0 && area.y >= 0 && area.x + area.width <= s.width() &&
                  area.y + area.height <= s.height())
          << width << "x" << height;
      s.scale_area(after, area, out.data() + area.y * s.width() + area.x, s.width());
      EXPECT_EQ(out.back(), 7u) << width << "x" << height << " wrote past its output";
    }
  }
}

}  // namespace
}  // namespace ringsweep
