#pragma once

#include <cstdint>
#include <random>

#include "services/page_store.h"

namespace ringsweep::testing {

// A page with 500 pixels of any of the 16 colours at places drawn from
// `seed`: every colour a picture encoder must carry, at no place it can guess.
inline Page scattered_page(unsigned seed) {
  Page page{};
  std::mt19937 random(seed);
  for (int i = 0; i < 500; ++i) {
    const int x = static_cast<int>(random() % screen_width);
    const int y = static_cast<int>(random() % screen_height);
    page[static_cast<std::size_t>(y * screen_width + x)] = static_cast<std::uint8_t>(random() % 16);
  }
  return page;
}

}  // namespace ringsweep::testing
