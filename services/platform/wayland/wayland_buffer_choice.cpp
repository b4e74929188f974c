/*
 * Picks the buffer for a page by what released buffers already hold; attached(), released() and
 * drop_all() keep the records that choose() reads.
 */
#include "services/platform/wayland/wayland_buffer_choice.h"

namespace ringsweep {

namespace {

// Widened before multiplying, so the product is not limited to an int.
long long size_of(const Area& area) {
  return static_cast<long long>(area.width) * area.height;
}

}  // namespace

std::optional<WaylandBufferChoice::Choice> WaylandBufferChoice::choose(const Page& page) const {
  if (on_view_ && buffers_[*on_view_].page == page) {
    return Choice{*on_view_, false, {0, 0, 0, 0}};
  }
  // Of the released buffers, the one with the least to redraw.
  std::optional<Choice> best;
  for (std::size_t i = 0; i < buffers_.size(); ++i) {
    if (buffers_[i].busy) continue;
    const Area redraw = scaler_.changed_area(buffers_[i].page, page);
    // Strictly less, so on equal areas the lower index wins.
    if (!best || size_of(redraw) < size_of(best->redraw)) best = Choice{i, false, redraw};
  }
  if (best) return best;
  if (buffers_.size() < most) {
    return Choice{buffers_.size(), true, {0, 0, scaler_.width(), scaler_.height()}};
  }
  return std::nullopt;
}

void WaylandBufferChoice::attached(std::size_t buffer, const Page& page) {
  // choose() numbers a fresh buffer with the current count, so that index means append.
  if (buffer == buffers_.size()) buffers_.push_back({page, true});
  buffers_[buffer] = {page, true};
  on_view_ = buffer;
}

// An index beyond the records, as after drop_all(), is ignored.
void WaylandBufferChoice::released(std::size_t buffer) {
  if (buffer < buffers_.size()) buffers_[buffer].busy = false;
}

void WaylandBufferChoice::drop_all() {
  buffers_.clear();
  on_view_.reset();
}

}  // namespace ringsweep
