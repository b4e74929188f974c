#pragma once

#include <SDL2/SDL.h>

#include <memory>

#include "services/platform/common/picture_scaler.h"
#include "services/platform/common/window_presenter.h"

namespace ringsweep {

// Pages drawn straight into the window's own framebuffer (on X11 a shared
// memory image), in the surface's own pixel format: a page is put on view by
// scaling only the parts of it that differ from the page on view and sending
// those parts to the display. No page is kept at the shown size, so the cost
// in memory is the framebuffer alone and the cost of a page what changed;
// the black around the picture is drawn once for each layout.
class SurfacePresenter final : public WindowPresenter {
 public:
  // Nothing when the window's framebuffer is not one of 32-bit pixels in
  // 0x??RRGGBB (as on an X server of 16 bits a pixel).
  static std::unique_ptr<SurfacePresenter> create(SDL_Window* window);

  Area drawable() override;
  void lay_out(const Area& fitted, int width, int height) override;
  bool present(const Page& page, PageKey key) override;

 private:
  explicit SurfacePresenter(SDL_Window* window) : window_(window) {}
  void draw_whole(const Page& page);

  SDL_Window* window_;
  PictureScaler scaler_;
  Area fitted_{0, 0, 0, 0};
  int width_ = 0, height_ = 0;
  Page on_view_{};
  bool whole_ = true;  // the next present draws everything: a new layout
};

}  // namespace ringsweep
