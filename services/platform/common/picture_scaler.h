#pragma once

#include <cstdint>
#include <vector>

#include "services/page_store.h"
#include "services/platform/common/picture_fit.h"

namespace ringsweep {

// Scales a page to any size while keeping its pixels crisp: an output pixel
// that lies inside one picture pixel takes its colour exactly, and one that
// straddles the edge between two takes each in the share it covers. At whole
// number scales that is plain nearest-neighbour; at 1.2 rows per pixel no row
// is drawn twice as thick as another, and nothing blurs across a pixel's centre.
// Smaller than the picture, each output pixel stands for the picture pixels
// whose centres fall in it and shows the commonest lit colour among them, so
// that no lit point is lost.
class PictureScaler {
 public:
  void resize(int width, int height);
  int width() const { return static_cast<int>(columns_.size()); }
  int height() const { return static_cast<int>(rows_.size()); }

  // Writes the scaled page, in 0xAARRGGBB, to `out` with `pitch` pixels per row.
  void scale(const Page& page, std::uint32_t* out, int pitch) const;

  // The part of the output that differs between `before` and `after`: empty
  // when they are the same.
  Area changed_area(const Page& before, const Page& after) const;
  // The same as a few smaller parts, each reaching over the changed pixels
  // of one picture row that lie close together, so that bringing a scaled
  // page up to date costs about what changed; none when nothing did. The
  // whole output, shrinking.
  std::vector<Area> changed_areas(const Page& before, const Page& after) const;
  // Writes only `area` of the scaled page; `out` points at its top left.
  void scale_area(const Page& page, const Area& area, std::uint32_t* out, int pitch) const;

 private:
  // Where an output pixel falls along one axis: pixel `first` of the source,
  // and the share (out of 256) it covers; the rest goes to the pixel after it.
  struct Span {
    int first;
    int share;
  };
  static std::vector<Span> spans(int output, int input);
  // The page reduced to the size it is shown at along each axis that shrinks.
  std::vector<std::uint8_t> reduced(const Page& page) const;

  // For each source pixel along an axis, the output pixels [first, second)
  // that take it, also as the second pixel of a blend.
  static std::vector<std::pair<int, int>> reaches(const std::vector<Span>& spans, int input);

  int source_width_ = screen_width, source_height_ = screen_height;
  std::vector<std::pair<int, int>> column_reach_, row_reach_;
  std::vector<std::pair<int, int>> column_groups_, row_groups_;  // empty when not shrinking
  std::vector<Span> columns_, rows_;
};

}  // namespace ringsweep
