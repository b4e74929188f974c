#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "services/page_store.h"
#include "services/platform/common/picture_fit.h"
#include "services/platform/common/picture_scaler.h"

namespace ringsweep {

// Which of the window's few buffers a page is drawn into, and how much of
// it: a buffer the compositor has released is brought from the page it holds
// to the new one by redrawing what differs between the two; a new buffer is
// made only when none is released and there are fewer than `most`. Buffers
// are numbered in the order they were made; a new layout drops them all.
class WaylandBufferChoice {
 public:
  // Two: one on view, which a compositor may hold until the next one is
  // attached, and one to draw the next page into.
  static constexpr std::size_t most = 2;

  struct Choice {
    std::size_t buffer;
    bool fresh;   // to be made now: black bars and the whole picture
    Area redraw;  // of the picture; empty when the buffer holds the page already
  };

  explicit WaylandBufferChoice(const PictureScaler& scaler) : scaler_(scaler) {}

  // Where `page` goes: nothing while every buffer is busy and no more may be
  // made. The page on view comes back as its own buffer, busy or not, with
  // nothing to redraw.
  std::optional<Choice> choose(const Page& page) const;
  // Buffer `buffer` (made now if fresh) holds `page` and is attached: the
  // compositor may read it until it releases it.
  void attached(std::size_t buffer, const Page& page);
  void released(std::size_t buffer);
  void drop_all();

  std::size_t count() const { return buffers_.size(); }
  bool busy(std::size_t buffer) const { return buffers_[buffer].busy; }
  const Page& page_of(std::size_t buffer) const { return buffers_[buffer].page; }
  // The buffer attached last, if any since the layout.
  std::optional<std::size_t> on_view() const { return on_view_; }

 private:
  struct Held {
    Page page;
    bool busy;
  };

  const PictureScaler& scaler_;
  std::vector<Held> buffers_;
  std::optional<std::size_t> on_view_;
};

}  // namespace ringsweep
