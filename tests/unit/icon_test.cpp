// The icons in data/icons are the ones the generator draws from the program's
// picture today, each one a valid PNG of its size: a change to the figures
// that leaves stale icons behind fails here.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/icon_drawing.h"

namespace ringsweep::icons {
namespace {

struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

Decoded read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Decoded decoded;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << path << ": " << image.message;
    return decoded;
  }
  image.format = PNG_FORMAT_RGBA;
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  decoded.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr)) {
    ADD_FAILURE() << path << ": " << image.message;
  }
  return decoded;
}

std::string theme_path(const std::string& size_dir, const std::string& file) {
  return std::string(RINGSWEEP_ICON_DIR) + "/hicolor/" + size_dir + "/apps/" + file;
}

class IconSize : public ::testing::TestWithParam<int> {};

TEST_P(IconSize, CommittedPngIsTheDrawingOfToday) {
  const int size = GetParam();
  const std::string dir = std::to_string(size) + "x" + std::to_string(size);
  const Decoded png = read_png(theme_path(dir, "ringsweep.png"));
  ASSERT_EQ(png.width, size);
  ASSERT_EQ(png.height, size);
  EXPECT_TRUE(png.rgba == draw_icon(size, page_dots())) << dir << " differs: run `make icons`";
}

INSTANTIATE_TEST_SUITE_P(EverySize, IconSize, ::testing::ValuesIn(icon_sizes));

TEST(Icon, CommittedSvgIsTheDrawingOfToday) {
  std::ifstream file(theme_path("scalable", "ringsweep.svg"), std::ios::binary);
  ASSERT_TRUE(file) << "no scalable icon";
  const std::string svg{std::istreambuf_iterator<char>(file), {}};
  EXPECT_TRUE(svg == draw_svg(page_dots())) << "the SVG differs: run `make icons`";
}

// What makes it the program's picture: a black square with see-through
// rounded corners, the light-blue middle where the arcs pile up, and the
// light-red ring.
TEST_P(IconSize, ShowsTheRingAroundTheArcsOnBlack) {
  const int size = GetParam();
  const std::vector<std::uint8_t> rgba = draw_icon(size, page_dots());
  auto at = [&](int x, int y) { return &rgba[(static_cast<std::size_t>(y) * size + x) * 4]; };
  EXPECT_LT(at(0, 0)[3], 32) << "top left corner";
  EXPECT_LT(at(size - 1, size - 1)[3], 32) << "bottom right corner";
  // Between the ring and a corner.
  const std::uint8_t* outside = at(size / 10, size / 10);
  EXPECT_EQ(outside[3], 255);
  EXPECT_EQ(outside[0] + outside[1] + outside[2], 0) << "black outside the ring";
  // The figure's centre (200, 150) lies at (164/328, 164/328) of the side.
  const std::uint8_t* middle = at(size / 2 - 1, size / 2 - 1);
  EXPECT_LT(middle[0], middle[2]) << "blue in the middle";
  int red = 0;
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    red += rgba[i] > 200 && rgba[i + 2] < 150;
  }
  EXPECT_GT(red, 0) << "no light-red ring";
}

}  // namespace
}  // namespace ringsweep::icons
