#pragma once

#include "services/page_store.h"
#include "services/platform/common/page_book.h"
#include "services/platform/common/picture_fit.h"

namespace ringsweep {

// Puts pages on view in the window, each prepared once at the size it is
// shown at, so that showing a page again costs no more than handing its
// pixels to the display. A presenter owns what it draws with, so it is never
// copied.
class WindowPresenter {
 public:
  WindowPresenter() = default;
  WindowPresenter(const WindowPresenter&) = delete;
  WindowPresenter& operator=(const WindowPresenter&) = delete;
  virtual ~WindowPresenter() = default;

  // The drawable's size in pixels, as much of it as is on the screen.
  virtual Area drawable() = 0;
  // The picture goes to `fitted` in a drawable of `width` x `height` from
  // now on; pages prepared at another size are dropped.
  virtual void lay_out(const Area& fitted, int width, int height) = 0;
  // Puts `page`, whose content `key` names, on view with black around it;
  // false when it cannot.
  virtual bool present(const Page& page, PageKey key) = 0;
};

}  // namespace ringsweep
