#include "services/platform/common/page_book.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "services/platform/common/page_runs.h"

namespace ringsweep {

PageKey PageBook::key_of(const Page& page) {
  ++clock_;
  const std::size_t hash = std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(page.data()), page.size()));
  for (Entry& entry : entries_) {
    // The hash only narrows the search: the pixels decide.
    if (entry.hash != hash || !page_runs::hold(entry.runs, page)) continue;
    entry.used = clock_;
    return entry.key;
  }
  // A forgotten entry is written over in place, so its runs keep their room.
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
  page_runs::write(page, slot->runs);
  return next_key_++;
}

}  // namespace ringsweep
