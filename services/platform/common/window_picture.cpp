#include "services/platform/common/window_picture.h"

#include <utility>

#include "services/platform/common/picture_fit.h"

namespace ringsweep {

WindowPicture::WindowPicture(std::unique_ptr<WindowPresenter> presenter)
    : presenter_(std::move(presenter)) {
  lay_out();
}

bool WindowPicture::show(const Page& page) {
  const PageKey key = pages_.key_of(page);
  // The same page again leaves the window as it is.
  if (shown_ && key == on_view_key_) return true;
  on_view_ = page;
  on_view_key_ = key;
  return present();
}

bool WindowPicture::refit() {
  lay_out();
  return present();
}

// The picture goes to the largest centred 4:3 area of the drawable.
void WindowPicture::lay_out() {
  const Area drawable = presenter_->drawable();
  presenter_->lay_out(fit_picture(drawable.width, drawable.height), drawable.width,
                      drawable.height);
}

bool WindowPicture::present() {
  shown_ = presenter_->present(on_view_, on_view_key_);
  return shown_;
}

}  // namespace ringsweep
