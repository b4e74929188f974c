#pragma once

#include <string_view>

#include "services/page_store.h"
#include "services/platform/common/page_book.h"

namespace ringsweep {

// Turns pages into the bytes that show them on one terminal of one size, in
// one kind of output (braille, blocks, coloured spaces, sixel, kitty images).
// A canvas only makes bytes; getting them to the terminal is someone else's
// job, and so is deciding which canvas a terminal gets. Each answer stays
// valid until the next call.
class TerminalCanvas {
 public:
  virtual ~TerminalCanvas() = default;

  // The bytes that blank the terminal to black for a fresh picture (or show
  // why there is none); after them the screen shows page key 0, the blank
  // screen.
  virtual std::string_view clear() = 0;

  // The bytes that turn the screen left by this canvas's last bytes into one
  // showing `page`, whose content `key` names.
  virtual std::string_view draw(const Page& page, PageKey key) = 0;
};

}  // namespace ringsweep
