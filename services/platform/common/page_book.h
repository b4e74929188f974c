#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "services/page_store.h"

namespace ringsweep {

// Names a page by its content: two pages with the same key hold the same
// pixels. Key 0 is never given: a back-end may use it for "nothing shown".
using PageKey = std::uint64_t;

// Recognises the pages it has seen lately, so that every cache of a back-end
// (a canvas's bytes, a terminal's images, a window's textures or buffers) can
// keep what it made for a page under the page's key and use it again when the
// page comes back: the replay cycles six fixed pages. A content seen before
// gets its key back (the hash finds it, the pixels decide); a new one gets a
// key never given before.
class PageBook {
 public:
  // More pages than any back-end keeps anything for, so that a page that is
  // still kept somewhere keeps its key.
  static constexpr std::size_t remembered = 16;

  PageBook() { entries_.reserve(remembered); }

  PageKey key_of(const Page& page);

 private:
  struct Entry {
    std::size_t hash;
    PageKey key;
    std::uint64_t used;  // when it was last asked for, to forget the least used
    // The page's pixels as runs of one value (page_runs.h): a picture of
    // points on black takes a few kilobytes rather than a whole page.
    std::vector<std::uint8_t> runs;
  };

  std::vector<Entry> entries_;
  PageKey next_key_ = 1;
  std::uint64_t clock_ = 0;
};

}  // namespace ringsweep
