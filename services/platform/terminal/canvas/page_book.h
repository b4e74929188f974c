#pragma once

#include <cstddef>
#include <vector>

#include "services/platform/terminal/canvas/terminal_canvas.h"

namespace ringsweep {

// Recognises the pages it has seen lately, so that a canvas can keep what it
// made for a page and use it again when that page comes back (the replay
// cycles six fixed pages). A new content gets a key never given before.
class PageBook {
 public:
  explicit PageBook(std::size_t remembered = 16) : remembered_(remembered) {
    entries_.reserve(remembered);
  }

  PageKey key_of(const Page& page);

 private:
  struct Entry {
    std::size_t hash;
    PageKey key;
    std::uint64_t used;  // when it was last asked for, to forget the least used
    Page page;
  };
  std::size_t remembered_;
  std::vector<Entry> entries_;
  PageKey next_key_ = 1;
  std::uint64_t clock_ = 0;
};

}  // namespace ringsweep
