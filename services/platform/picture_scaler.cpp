/*
 * Scales in two stages: resize works out, for columns and rows separately, which picture pixels
 * each output pixel draws from, and scale applies those tables to a page. Picture rows are
 * stretched sideways into two buffers, which are then mixed downwards. A resize has to come first,
 * since the tables start empty and nothing is drawn from them.
 */
#include "services/platform/picture_scaler.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "services/palette.h"

namespace ringsweep {

namespace {

std::uint32_t argb(const Rgb& c) {
  return 0xff000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
}

// Adding 128 before the shift rounds to nearest: 255 and 0 at share 128 give (32640 + 128) >> 8 =
// 128.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, int share_of_a) {
  if (share_of_a >= 256 || a == b) return a;
  const auto mix = [&](int shift) {
    const std::uint32_t ca = (a >> shift) & 0xff, cb = (b >> shift) & 0xff;
    return ((ca * static_cast<std::uint32_t>(share_of_a) +
             cb * static_cast<std::uint32_t>(256 - share_of_a) + 128) >>
            8)
           << shift;
  };
  return 0xff000000u | mix(16) | mix(8) | mix(0);
}

}  // namespace

std::vector<PictureScaler::Span> PictureScaler::spans(int output, int input) {
  std::vector<Span> result(static_cast<std::size_t>(std::max(output, 0)));
  const double per_output = static_cast<double>(input) / output;  // picture pixels per output pixel
  for (int i = 0; i < output; ++i) {
    const double start = i * per_output, end = (i + 1) * per_output;
    const int first = std::min(static_cast<int>(start), input - 1);
    // When an output pixel spans more than two picture pixels (scaling down),
    // it takes the one under its centre.
    if (per_output >= 1) {
      // One to one lands here too. At 3 picture pixels per output pixel, output 0 spans 0 to 3 and
      // takes pixel 1 whole.
      result[static_cast<std::size_t>(i)] = {
          std::min(static_cast<int>((start + end) / 2), input - 1), 256};
      continue;
    }
    // Enlarging 5 pixels to 6, output 1 spans 0.833 to 1.667: a fifth of it lies in pixel 0, so
    // its share is 51 and pixel 1 gets the other 205.
    const double covered = std::min(end, first + 1.0) - start;
    const int share = static_cast<int>(std::lround(covered / per_output * 256));
    // The last pixel has no neighbour, so it takes the full share and scale never reads past the
    // edge.
    result[static_cast<std::size_t>(i)] = {first, first + 1 < input ? share : 256};
  }
  return result;
}

void PictureScaler::resize(int width, int height) {
  if (width == this->width() && height == this->height()) return;
  columns_ = spans(width, screen_width);
  rows_ = spans(height, screen_height);
}

void PictureScaler::scale(const Page& page, std::uint32_t* out, int pitch) const {
  std::array<std::uint32_t, 16> colours;
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = argb(palette[i]);
  std::vector<std::uint32_t> upper(columns_.size()), lower(columns_.size());

  const auto scale_row = [&](int y, std::vector<std::uint32_t>& row) {
    const std::uint8_t* source = page.data() + y * screen_width;
    for (std::size_t x = 0; x < columns_.size(); ++x) {
      const Span& c = columns_[x];
      const std::uint32_t left = colours[source[c.first] & 15];
      row[x] = c.share >= 256 ? left : blend(left, colours[source[c.first + 1] & 15], c.share);
    }
  };

  int upper_row = -1, lower_row = -1;
  for (std::size_t y = 0; y < rows_.size(); ++y) {
    const Span& r = rows_[y];
    if (upper_row != r.first) {
      // Going down the page, the old lower row often becomes the upper one; swapping saves
      // stretching it again.
      if (lower_row == r.first) {
        std::swap(upper, lower);
        std::swap(upper_row, lower_row);
      } else {
        scale_row(r.first, upper);
        upper_row = r.first;
      }
    }
    std::uint32_t* line = out + static_cast<std::ptrdiff_t>(y) * pitch;
    if (r.share >= 256) {
      std::copy(upper.begin(), upper.end(), line);
      continue;
    }
    if (lower_row != r.first + 1) {
      scale_row(r.first + 1, lower);
      lower_row = r.first + 1;
    }
    for (std::size_t x = 0; x < upper.size(); ++x) line[x] = blend(upper[x], lower[x], r.share);
  }
}

}  // namespace ringsweep
