#pragma once

#include <memory>

#include "services/page_store.h"
#include "services/platform/common/page_book.h"
#include "services/platform/common/window_presenter.h"

namespace ringsweep {

// The page on view in the window and the presenter that shows it: a page is
// presented when it differs from the one on view, and again whenever the
// picture is fitted anew, never otherwise.
class WindowPicture {
 public:
  // The picture fitted to the presenter's drawable; nothing on view yet.
  explicit WindowPicture(std::unique_ptr<WindowPresenter> presenter);

  // Puts `page` on view unless it is there already; false when the
  // presenter cannot.
  bool show(const Page& page);
  // Fits the picture to the drawable as it is now and presents the page on
  // view again, after the window was exposed or resized; false when the
  // presenter cannot.
  bool refit();

  const WindowPresenter& presenter() const { return *presenter_; }

 private:
  void lay_out();
  bool present();

  std::unique_ptr<WindowPresenter> presenter_;
  PageBook pages_;
  Page on_view_{};
  PageKey on_view_key_ = 0;
  bool shown_ = false;  // on_view_ is what the window shows
};

}  // namespace ringsweep
