#pragma once

#include <SDL2/SDL.h>

#include <memory>
#include <optional>

#include "services/platform/common/window_presenter.h"
#include "services/platform/window/prepared_pages.h"

namespace ringsweep {

// Pages as textures of an SDL renderer, each drawn at its place and presented.
class RendererPresenter final : public WindowPresenter {
 public:
  // A presenter with the renderer SDL names `driver` (nullptr: the one chosen
  // for this video driver); nothing when it cannot be made.
  static std::unique_ptr<RendererPresenter> create(SDL_Window* window,
                                                   const char* driver = nullptr);
  ~RendererPresenter() override;

  Area drawable() override;
  void lay_out(const Area& fitted, int width, int height) override;
  bool present(const Page& page, PageKey key) override;
  // SDL itself tells of every change of the drawable.

 private:
  RendererPresenter(SDL_Window* window, SDL_Renderer* renderer)
      : window_(window), renderer_(renderer), pages_(renderer) {}

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  PreparedPages pages_;
  Area fitted_{0, 0, 0, 0};
};

}  // namespace ringsweep
