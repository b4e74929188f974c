#include "services/platform/common/page_book.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace ringsweep {

PageKey PageBook::key_of(const Page& page) {
  ++clock_;
  const std::size_t hash = std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(page.data()), page.size()));
  for (Entry& entry : entries_) {
    // The hash only narrows the search: the pixels decide.
    if (entry.hash != hash || entry.page != page) continue;
    entry.used = clock_;
    return entry.key;
  }
  // Pages are large: a forgotten entry is overwritten in place, never moved.
  Entry* slot = nullptr;
  if (entries_.size() < remembered) {
    slot = &entries_.emplace_back();
  } else {
    slot = &*std::min_element(entries_.begin(), entries_.end(),
                              [](const Entry& a, const Entry& b) { return a.used < b.used; });
  }
  slot->hash = hash;
  slot->key = next_key_;
  slot->used = clock_;
  slot->page = page;
  return next_key_++;
}

}  // namespace ringsweep
