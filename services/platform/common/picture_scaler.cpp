/*
 * Scales a page of colour numbers to ARGB pixels of another size. resize builds the tables for
 * each axis, and the other methods only read them, so it must run first. An axis that shrinks is
 * first reduced by grouping picture pixels; what is left is the same size or grows, with blending
 * where an output pixel straddles two source pixels. changed_area and changed_areas use the same
 * tables to find the output that differs between two pages, which scale_area can then redraw
 * alone.
 */
#include "services/platform/common/picture_scaler.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "services/palette.h"
#include "services/platform/common/axis_mapping.h"

namespace ringsweep {

namespace {

std::uint32_t argb(const Rgb& c) {
  return 0xff000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
}

// share_of_a is in 256ths, and adding 128 before the shift rounds to the nearest value. Channels
// 170 and 0 at a share of 128 give (21760 + 128) >> 8 = 85.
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

// Gives each output pixel its first source pixel and that pixel's share in 256ths; the rest
// belongs to the next one. Two source pixels are enough because resize never passes an input
// larger than the output. With 480 outputs for 320 inputs, output 1 covers 0.667 to 1.333, so it
// takes source pixel 0 with a share of 128 and pixel 1 for the other half.
std::vector<PictureScaler::Span> PictureScaler::spans(int output, int input) {
  std::vector<Span> result(static_cast<std::size_t>(std::max(output, 0)));
  const double per_output = static_cast<double>(input) / output;  // source pixels per output pixel
  for (int i = 0; i < output; ++i) {
    const double start = i * per_output, end = (i + 1) * per_output;
    const int first = std::min(static_cast<int>(start), input - 1);
    const double covered = std::min(end, first + 1.0) - start;
    const int share = static_cast<int>(std::lround(covered / per_output * 256));
    // The last source pixel has no neighbour to blend with, so it gets the full share and nothing
    // reads past the end.
    result[static_cast<std::size_t>(i)] = {first, first + 1 < input ? share : 256};
  }
  return result;
}

// The inverse of spans: for each source pixel, the half-open range of outputs that use it. With
// 480 outputs for 320 inputs, source pixel 0 reaches [0, 2) and pixel 1 reaches [1, 3), sharing
// the blended output 1. Outputs are visited in ascending order, so moving the end is enough to
// extend a range.
std::vector<std::pair<int, int>> PictureScaler::reaches(const std::vector<Span>& spans, int input) {
  std::vector<std::pair<int, int>> result(static_cast<std::size_t>(input), {0, 0});
  const auto take = [&](int source, int output) {
    auto& reach = result[static_cast<std::size_t>(source)];
    if (reach.first == reach.second) reach.first = output;
    reach.second = output + 1;
  };
  for (int i = 0; i < static_cast<int>(spans.size()); ++i) {
    const Span& s = spans[static_cast<std::size_t>(i)];
    take(s.first, i);
    if (s.share < 256) take(s.first + 1, i);
  }
  return result;
}

void PictureScaler::resize(int width, int height) {
  // An output with no pixels along one axis has none at all.
  if (width <= 0 || height <= 0) width = height = 0;
  if (width == this->width() && height == this->height()) return;
  // An empty group table marks an axis that does not shrink; the other methods test for that. At
  // width 160 each group holds two picture columns, and the spans built below then map one to one.
  column_groups_ =
      width < screen_width ? gathered_pixels(width, screen_width) : decltype(column_groups_){};
  row_groups_ =
      height < screen_height ? gathered_pixels(height, screen_height) : decltype(row_groups_){};
  source_width_ = std::min(width, screen_width);
  source_height_ = std::min(height, screen_height);
  columns_ = spans(width, source_width_);
  rows_ = spans(height, source_height_);
  column_reach_ = reaches(columns_, source_width_);
  row_reach_ = reaches(rows_, source_height_);
}

// Shrinks by picking a colour for each group rather than averaging, so thin lines survive: a group
// with three black pixels and one of colour 9 becomes 9.
std::vector<std::uint8_t> PictureScaler::reduced(const Page& page) const {
  const auto all = [](int count) {
    std::vector<std::pair<int, int>> each(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) each[static_cast<std::size_t>(i)] = {i, i + 1};
    return each;
  };
  // An axis without groups gets groups of one pixel, so the loops below also serve a page that
  // shrinks along one axis only.
  const auto& columns = column_groups_.empty() ? all(screen_width) : column_groups_;
  const auto& rows = row_groups_.empty() ? all(screen_height) : row_groups_;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(source_width_ * source_height_));
  for (int y = 0; y < source_height_; ++y) {
    const auto [y_first, y_last] = rows[static_cast<std::size_t>(y)];
    for (int x = 0; x < source_width_; ++x) {
      const auto [x_first, x_last] = columns[static_cast<std::size_t>(x)];
      std::array<int, 16> counts{};
      for (int py = y_first; py < y_last; ++py) {
        for (int px = x_first; px < x_last; ++px) ++counts[pixel_at(page, px, py) & 15];
      }
      // The commonest lit colour, the lowest number on a tie; black only
      // when nothing here is lit.
      const auto most = std::max_element(counts.begin() + 1, counts.end());
      out[static_cast<std::size_t>(y * source_width_ + x)] =
          *most > 0 ? static_cast<std::uint8_t>(most - counts.begin()) : 0;
    }
  }
  return out;
}

void PictureScaler::scale(const Page& page, std::uint32_t* out, int pitch) const {
  scale_area(page, {0, 0, width(), height()}, out, pitch);
}

// Returns one box around all the differences, empty when the pages are equal. At width 640, a
// change in picture column 10 alone gives x 20 and width 2.
Area PictureScaler::changed_area(const Page& before, const Page& after) const {
  if (width() == 0) return {0, 0, 0, 0};
  int left = screen_width, right = -1, top = screen_height, bottom = -1;
  for (int y = 0; y < screen_height; ++y) {
    const std::uint8_t* a = before.data() + y * screen_width;
    const std::uint8_t* b = after.data() + y * screen_width;
    if (std::equal(a, a + screen_width, b)) continue;
    top = std::min(top, y);
    bottom = y;
    for (int x = 0; x < screen_width; ++x) {
      if (a[x] != b[x]) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  if (bottom < 0) return {0, 0, 0, 0};
  // The spans refer to the reduced picture here, not to page pixels, so the whole output is
  // reported instead.
  if (!column_groups_.empty() || !row_groups_.empty()) return {0, 0, width(), height()};
  // The output pixels that take any of the changed picture pixels, also as
  // the second pixel of a blend.
  const auto reach = [](const std::vector<Span>& spans, int first, int last) {
    int from = -1, to = -1;
    for (int i = 0; i < static_cast<int>(spans.size()); ++i) {
      const Span& s = spans[static_cast<std::size_t>(i)];
      const bool takes = (s.first >= first && s.first <= last) ||
                         (s.share < 256 && s.first + 1 >= first && s.first + 1 <= last);
      if (!takes) continue;
      if (from < 0) from = i;
      to = i;
    }
    return std::pair{from, to + 1};
  };
  const auto [x0, x1] = reach(columns_, left, right);
  const auto [y0, y1] = reach(rows_, top, bottom);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Gives separate parts for each changed picture row, which can total far less than one box around
// distant changes. Parts from neighbouring rows can overlap where an output row blends both.
std::vector<Area> PictureScaler::changed_areas(const Page& before, const Page& after) const {
  std::vector<Area> areas;
  if (width() == 0 || height() == 0) return areas;
  if (!column_groups_.empty() || !row_groups_.empty()) {
    if (before != after) areas.push_back({0, 0, width(), height()});
    return areas;
  }
  // Changes this close along a row are brought up to date as one part.
  constexpr int near = 8;
  for (int y = 0; y < screen_height; ++y) {
    const std::uint8_t* a = before.data() + y * screen_width;
    const std::uint8_t* b = after.data() + y * screen_width;
    if (std::equal(a, a + screen_width, b)) continue;
    const auto [top, bottom] = row_reach_[static_cast<std::size_t>(y)];
    for (int x = 0; x < screen_width; ++x) {
      if (a[x] == b[x]) continue;
      int last = x;
      // The gap is measured from the last change found: changes at columns 10 and 18 join, while
      // 10 and 19 stay apart.
      for (int next = x + 1; next < screen_width && next - last <= near; ++next) {
        if (a[next] != b[next]) last = next;
      }
      const int left = column_reach_[static_cast<std::size_t>(x)].first;
      const int right = column_reach_[static_cast<std::size_t>(last)].second;
      if (right > left && bottom > top) areas.push_back({left, top, right - left, bottom - top});
      // The loop's own increment then carries on just after this run.
      x = last;
    }
  }
  return areas;
}

// out points at the top left pixel of the area, not of the whole output, and pitch counts 32-bit
// pixels, not bytes. The area must lie within the current output size, because it indexes the span
// tables directly.
void PictureScaler::scale_area(const Page& page, const Area& area, std::uint32_t* out,
                               int pitch) const {
  std::array<std::uint32_t, 16> colours;
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = argb(palette[i]);
  const bool shrinking = !column_groups_.empty() || !row_groups_.empty();
  // The whole page is reduced even for a small area, as the spans index the reduced picture.
  const std::vector<std::uint8_t> small = shrinking ? reduced(page) : std::vector<std::uint8_t>{};
  const std::uint8_t* source = shrinking ? small.data() : page.data();

  const std::size_t columns = static_cast<std::size_t>(std::max(area.width, 0));
  std::vector<std::uint32_t> upper(columns), lower(columns);
  const auto scale_row = [&](int y, std::vector<std::uint32_t>& row) {
    const std::uint8_t* line = source + y * source_width_;
    for (std::size_t x = 0; x < columns; ++x) {
      const Span& c = columns_[static_cast<std::size_t>(area.x) + x];
      const std::uint32_t left = colours[line[c.first] & 15];
      row[x] = c.share >= 256 ? left : blend(left, colours[line[c.first + 1] & 15], c.share);
    }
  };

  // These name the source rows held in upper and lower, with -1 for none, so that a source row
  // used by several output rows is not scaled again for each.
  int upper_row = -1, lower_row = -1;
  for (int y = 0; y < area.height; ++y) {
    const Span& r = rows_[static_cast<std::size_t>(area.y + y)];
    if (upper_row != r.first) {
      // Moving down one source row, the lower row of the last blend becomes the upper one, so
      // swapping saves scaling it again.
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
    for (std::size_t x = 0; x < columns; ++x) line[x] = blend(upper[x], lower[x], r.share);
  }
}

}  // namespace ringsweep
