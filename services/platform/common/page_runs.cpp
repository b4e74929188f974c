/*
 * Packs a page into a list of runs and checks a page against such a list in place, without
 * unpacking it.
 */
#include "services/platform/common/page_runs.h"

#include <algorithm>
#include <cstddef>

namespace ringsweep::page_runs {

namespace {

constexpr std::size_t longest_short_run = 15;
constexpr std::uint8_t colours = 16;

}  // namespace

void write(const Page& page, std::vector<std::uint8_t>& runs) {
  runs.clear();
  for (std::size_t at = 0; at < page.size();) {
    const std::uint8_t value = page[at];
    const auto end = std::find_if(page.begin() + static_cast<std::ptrdiff_t>(at), page.end(),
                                  [&](std::uint8_t pixel) { return pixel != value; });
    const std::size_t length = static_cast<std::size_t>(end - page.begin()) - at;
    if (value < colours && length <= longest_short_run) {
      // The length is at least 1, so this byte is never the zero that opens a long run; 3 pixels
      // of colour 12 give 60.
      runs.push_back(static_cast<std::uint8_t>(value | length << 4));
    } else {
      // Two length bytes suffice for the 64000 pixels of a page; 300 pixels of value 0 give 0, 0,
      // 44, 1.
      runs.insert(runs.end(), {0, value, static_cast<std::uint8_t>(length & 0xff),
                               static_cast<std::uint8_t>(length >> 8)});
    }
    at += length;
  }
}

bool hold(const std::vector<std::uint8_t>& runs, const Page& page) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < runs.size();) {
    std::uint8_t value = runs[i] & 0x0f;
    std::size_t length = runs[i] >> 4;
    if (length == 0) {
      if (i + 3 >= runs.size()) return false;
      value = runs[i + 1];
      length = runs[i + 2] | static_cast<std::size_t>(runs[i + 3]) << 8;
      i += 4;
    } else {
      ++i;
    }
    // Keeps the iterators below inside the page; at never exceeds page.size(), so the subtraction
    // cannot wrap.
    if (length > page.size() - at) return false;
    const auto from = page.begin() + static_cast<std::ptrdiff_t>(at);
    if (!std::all_of(from, from + static_cast<std::ptrdiff_t>(length),
                     [&](std::uint8_t pixel) { return pixel == value; })) {
      return false;
    }
    at += length;
  }
  // Runs that end early match only the first pixels, which is not enough.
  return at == page.size();
}

}  // namespace ringsweep::page_runs
