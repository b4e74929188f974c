#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "services/platform/picture_scaler.h"
#include "services/platform/window_presenter.h"

struct wl_buffer;
struct wl_display;
struct wl_event_queue;
struct wl_shm;
struct wl_surface;

namespace ringsweep {

// Pages as shared-memory buffers of the window's Wayland surface, each the
// whole drawable with the picture in its place: showing a prepared page is
// attaching its buffer, with no drawing at all. SDL keeps the window and its
// events; no renderer draws on this surface.
class WaylandPresenter final : public WindowPresenter {
 public:
  // Nothing when `window` is not a Wayland window or the compositor offers
  // no shared memory.
  static std::unique_ptr<WaylandPresenter> create(SDL_Window* window);
  ~WaylandPresenter() override;

  Area drawable() override;
  void lay_out(const Area& fitted, int width, int height) override;
  bool present(const Page& page) override;

  // Whether the connection to the compositor has failed.
  bool compositor_gone() const;

 private:
  struct Buffer {
    Page page;
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
    std::uint64_t last_used = 0;
    bool busy = false;  // the compositor may still read it
  };

  WaylandPresenter(SDL_Window* window, wl_display* display, wl_surface* surface);
  Buffer* new_buffer();
  void drop_all();
  static void released(void* data, wl_buffer* buffer);

  SDL_Window* window_;
  wl_display* display_;
  wl_surface* surface_;
  wl_event_queue* queue_ = nullptr;  // for the events of the buffers and of the registry
  wl_shm* shm_ = nullptr;
  PictureScaler scaler_;
  Area fitted_{0, 0, 0, 0};
  int width_ = 0, height_ = 0;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  std::uint64_t uses_ = 0;
};

}  // namespace ringsweep
