#include "services/platform/window/renderer_presenter.h"

#include <algorithm>
#include <string_view>

#include "services/platform/window/x11_window.h"

namespace ringsweep {

namespace {

// The software renderer unless `driver` names another. Measured with
// bench/window_desktops.sh on X11: a page costs a fraction of a millisecond
// of processor time through the plain shared-memory image of the software
// renderer, and ten times that through OpenGL or OpenGL ES wherever these
// are emulated in software (as under Xvfb, or without a graphics card).
int renderer_index(const char* driver) {
  std::string_view wanted = driver ? driver : "software";
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && wanted == info.name) return i;
  }
  return -1;
}

}  // namespace

std::unique_ptr<RendererPresenter> RendererPresenter::create(SDL_Window* window,
                                                             const char* driver) {
  // The software renderer draws straight into X11's shared-memory image;
  // elsewhere SDL has no such framebuffer and must emulate one.
  if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  const int index = renderer_index(driver);
  if (driver && index < 0) return nullptr;
  SDL_Renderer* renderer = SDL_CreateRenderer(window, index, 0);
  if (!renderer) return nullptr;
  return std::unique_ptr<RendererPresenter>(new RendererPresenter(window, renderer));
}

RendererPresenter::~RendererPresenter() {
  pages_.clear_all();
  SDL_DestroyRenderer(renderer_);
}

Area RendererPresenter::drawable() {
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return {0, 0, 0, 0};
  if (const std::optional<Area> real = x11_window_size(window_)) {
    width = std::min(width, real->width);
    height = std::min(height, real->height);
  }
  return {0, 0, width, height};
}

void RendererPresenter::lay_out(const Area& fitted, int, int) {
  fitted_ = fitted;
  pages_.resize(fitted.width, fitted.height);
}

bool RendererPresenter::present(const Page& page, PageKey key) {
  // A window too thin for any of the picture is all black.
  const bool empty = fitted_.width <= 0 || fitted_.height <= 0;
  SDL_Texture* picture = empty ? nullptr : pages_.texture_for(page, key);
  if (!empty && !picture) return false;
  const SDL_Rect target{fitted_.x, fitted_.y, fitted_.width, fitted_.height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (picture) SDL_RenderCopy(renderer_, picture, nullptr, &target);
  SDL_RenderPresent(renderer_);
  return true;
}

}  // namespace ringsweep
