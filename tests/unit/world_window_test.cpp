/*
 * Checks how world coordinates become pixels of a 320 x 200 screen. A point is scaled, rounded to
 * a whole pixel and only then clipped, so one slightly outside the window can still land on an
 * edge pixel. A point whose rounded pixel is off the screen gives nullopt.
 */
#include "services/world_window.h"

#include <gtest/gtest.h>

#include <optional>

namespace ringsweep {
namespace {

// Before rounding, the column is x * 319 / 600 and the row is (400 - y) * 199 / 399.
const WorldWindow program_window(0, 1, 600, 400, WorldWindow::Orientation::y_up);

struct Mapping {
  float x, y;
  std::optional<Pixel> pixel;
};

class ProgramWindow : public ::testing::TestWithParam<Mapping> {};

TEST_P(ProgramWindow, MapsAndClipsOnTheRoundedPixel) {
  const Mapping& m = GetParam();
  EXPECT_EQ(program_window.to_pixel(m.x, m.y), m.pixel) << "(" << m.x << ", " << m.y << ")";
}

// For (200, 150) the column is 106.33 and the row 124.69, giving (106, 125). At the left edge
// -0.94 scales to -0.4998 and rounds to 0, while -0.95 scales to -0.505 and rounds to -1, which is
// off the screen.
INSTANTIATE_TEST_SUITE_P(
    Examples, ProgramWindow,
    ::testing::Values(Mapping{0, 1, Pixel{0, 199}}, Mapping{600, 400, Pixel{319, 0}},
                      Mapping{200, 150, Pixel{106, 125}}, Mapping{200, 0, Pixel{106, 199}},
                      Mapping{601, 1, std::nullopt},
                      // Just inside and just outside each edge of the screen.
                      Mapping{-0.94f, 200, Pixel{0, 100}}, Mapping{-0.95f, 200, std::nullopt},
                      Mapping{600.94f, 200, Pixel{319, 100}}, Mapping{600.95f, 200, std::nullopt},
                      Mapping{300, -0.0025f, Pixel{160, 199}}, Mapping{300, -0.003f, std::nullopt},
                      Mapping{300, 401.0025f, Pixel{160, 0}},
                      Mapping{300, 401.003f, std::nullopt}));

// With y_up the smaller y stays at the bottom, whichever corner is given first.
TEST(WorldWindow, CornersMayComeInAnyOrder) {
  const WorldWindow swapped(600, 400, 0, 1, WorldWindow::Orientation::y_up);
  for (const Mapping& m : {Mapping{0, 1, Pixel{0, 199}}, Mapping{600, 400, Pixel{319, 0}},
                           Mapping{200, 150, Pixel{106, 125}}}) {
    EXPECT_EQ(swapped.to_pixel(m.x, m.y), m.pixel);
  }
}

TEST(WorldWindow, HalvesRoundToEven) {
  const WorldWindow pixels = WorldWindow::pixels();
  EXPECT_EQ(pixels.to_pixel(0.5f, 0.5f), (Pixel{0, 0}));
  EXPECT_EQ(pixels.to_pixel(1.5f, 1.5f), (Pixel{2, 2}));
  EXPECT_EQ(pixels.to_pixel(2.5f, 2.5f), (Pixel{2, 2}));
  EXPECT_EQ(pixels.to_pixel(-0.5f, 3.5f), (Pixel{0, 4}));
  // A tie at the far edge goes to the even 320, one past the last column, so the point is lost.
  EXPECT_EQ(pixels.to_pixel(319.5f, 0), std::nullopt);
}

TEST(WorldWindow, DownwardOrientationPutsTheFirstCornerAtTheTop) {
  const WorldWindow down(0, 1, 600, 400, WorldWindow::Orientation::y_down);
  EXPECT_EQ(down.to_pixel(0, 1), (Pixel{0, 0}));
  EXPECT_EQ(down.to_pixel(600, 400), (Pixel{319, 199}));
}

}  // namespace
}  // namespace ringsweep
