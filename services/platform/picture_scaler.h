#pragma once

#include <cstdint>
#include <vector>

#include "services/page_store.h"

namespace ringsweep {

// Scales a page to any size while keeping its pixels crisp: an output pixel
// that lies inside one picture pixel takes its colour exactly, and one that
// straddles the edge between two takes each in the share it covers. At whole
// number scales that is plain nearest-neighbour; at 1.2 rows per pixel no row
// is drawn twice as thick as another, and nothing blurs across a pixel's centre.
class PictureScaler {
 public:
  void resize(int width, int height);
  int width() const { return static_cast<int>(columns_.size()); }
  int height() const { return static_cast<int>(rows_.size()); }

  // Writes the scaled page, in 0xAARRGGBB, to `out` with `pitch` pixels per row.
  void scale(const Page& page, std::uint32_t* out, int pitch) const;

 private:
  // Where an output pixel falls along one axis: picture pixel `first`, and
  // the share (out of 256) it covers; the rest goes to the pixel after it.
  struct Span {
    int first;
    int share;
  };
  static std::vector<Span> spans(int output, int input);

  std::vector<Span> columns_, rows_;
};

}  // namespace ringsweep
