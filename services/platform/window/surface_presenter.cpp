#include "services/platform/window/surface_presenter.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "services/platform/window/x11_window.h"

namespace ringsweep {

namespace {

// Pixels the scaler's 0xAARRGGBB words are, as they are.
bool takes_scaler_pixels(const SDL_Surface* surface) {
  const SDL_PixelFormat* f = surface->format;
  return f->BytesPerPixel == 4 && f->Rmask == 0xff0000u && f->Gmask == 0xff00u &&
         f->Bmask == 0xffu && !SDL_MUSTLOCK(surface);
}

}  // namespace

std::unique_ptr<SurfacePresenter> SurfacePresenter::create(SDL_Window* window) {
  // The window's own framebuffer, never one emulated through a renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface || !takes_scaler_pixels(surface)) return nullptr;
  return std::unique_ptr<SurfacePresenter>(new SurfacePresenter(window));
}

Area SurfacePresenter::drawable() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return {0, 0, 0, 0};
  int width = surface->w, height = surface->h;
  if (const std::optional<Area> real = x11_window_size(window_)) {
    width = std::min(width, real->width);
    height = std::min(height, real->height);
  }
  return {0, 0, width, height};
}

void SurfacePresenter::lay_out(const Area& fitted, int width, int height) {
  fitted_ = fitted;
  width_ = width;
  height_ = height;
  scaler_.resize(fitted.width, fitted.height);
  // Also for the same layout: the window was exposed, or its framebuffer is new.
  whole_ = true;
}

void SurfacePresenter::draw_whole(const Page& page) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  // Black only around the picture: above and below it, then left and right.
  const SDL_Rect bars[] = {
      {0, 0, width_, fitted_.y},
      {0, fitted_.y + fitted_.height, width_, height_ - fitted_.y - fitted_.height},
      {0, fitted_.y, fitted_.x, fitted_.height},
      {fitted_.x + fitted_.width, fitted_.y, width_ - fitted_.x - fitted_.width, fitted_.height}};
  for (const SDL_Rect& bar : bars) {
    if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, SDL_MapRGB(surface->format, 0, 0, 0));
  }
  auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
  const int pitch = surface->pitch / 4;
  scaler_.scale(page, pixels + static_cast<std::ptrdiff_t>(fitted_.y) * pitch + fitted_.x, pitch);
}

bool SurfacePresenter::present(const Page& page, PageKey) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return false;
  // A framebuffer that no longer holds the layout (the window has just
  // shrunk) is drawn again once the new size is laid out.
  if (surface->w < width_ || surface->h < height_) return true;
  std::vector<SDL_Rect> sent;
  if (whole_) {
    draw_whole(page);
    whole_ = false;
    sent.push_back({0, 0, width_, height_});
  } else {
    // The changed areas go to the server as one update around them all: it
    // carries out each update whole, and anything that looked between two
    // (a screenshot, a compositor) would see half of one page and half of
    // the next. What lies between them is the page on view already.
    auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
    const int pitch = surface->pitch / 4;
    int left = width_, top = height_, right = 0, bottom = 0;
    for (const Area& area : scaler_.changed_areas(on_view_, page)) {
      const int x = fitted_.x + area.x, y = fitted_.y + area.y;
      scaler_.scale_area(page, area, pixels + static_cast<std::ptrdiff_t>(y) * pitch + x, pitch);
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x + area.width);
      bottom = std::max(bottom, y + area.height);
    }
    if (right > left && bottom > top) sent.push_back({left, top, right - left, bottom - top});
  }
  on_view_ = page;
  if (sent.empty()) return true;
  return SDL_UpdateWindowSurfaceRects(window_, sent.data(), static_cast<int>(sent.size())) == 0;
}

}  // namespace ringsweep
