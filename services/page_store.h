#pragma once

#include <array>
#include <cstdint>

namespace ringsweep {

inline constexpr int screen_width = 320;
inline constexpr int screen_height = 200;
inline constexpr int page_count = 8;

// One page: a colour number 0..15 per pixel, row by row from the top left.
using Page = std::array<std::uint8_t, screen_width * screen_height>;

// Pages 0 to 7 of the paged display. Page 0 is the one on view, 1 to 6 are
// the animation pages.
struct PageStore {
  std::array<Page, page_count> pages{};

  Page& operator[](int number) { return pages[static_cast<std::size_t>(number)]; }
  const Page& operator[](int number) const { return pages[static_cast<std::size_t>(number)]; }
};

inline std::uint8_t pixel_at(const Page& page, int x, int y) {
  return page[static_cast<std::size_t>(y * screen_width + x)];
}

}  // namespace ringsweep
