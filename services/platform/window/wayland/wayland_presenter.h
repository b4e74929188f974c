#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "services/platform/common/picture_scaler.h"
#include "services/platform/window/window_presenter.h"

struct wl_buffer;
struct wl_display;
struct wl_event_queue;
struct wl_output;
struct wl_registry;
struct wl_shm;
struct wl_surface;

namespace ringsweep {

// Pages as shared-memory buffers of the window's Wayland surface, each the
// whole drawable with the picture in its place: showing a prepared page is
// attaching its buffer, with no drawing at all. SDL keeps the window and its
// events; no renderer draws on this surface.
//
// The presenter also owns the surface's buffer scale (the window is made
// without SDL's high-density mode, so SDL never sets one): SDL 2.26 learns a
// window's scale only as the window enters an output, never when the
// output's scale changes under it, so the presenter follows the outputs'
// scales itself and asks for a new layout (an SDL event of its own) when the
// window's changes.
class WaylandPresenter final : public WindowPresenter {
 public:
  // Nothing when `window` is not a Wayland window or the compositor offers
  // no shared memory.
  static std::unique_ptr<WaylandPresenter> create(SDL_Window* window);
  ~WaylandPresenter() override;

  Area drawable() override;
  void lay_out(const Area& fitted, int width, int height) override;
  bool present(const Page& page, PageKey key) override;

  // Asked for when an output's scale changes the window's.
  std::uint32_t layout_event() const override { return layout_event_; }
  // Whether the connection to the compositor has failed.
  bool connection_lost() const override;

 private:
  // A shared-memory buffer of the compositor's, with its mapping here: both
  // go with it.
  struct Buffer {
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer();

    PageKey key = 0;  // the page it holds
    Page page;        // its pixels, for bringing the buffer up to another page
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
    std::uint64_t last_used = 0;
    bool busy = false;  // the compositor may still read it
  };

  // One output of the compositor as this presenter follows it.
  struct Output {
    WaylandPresenter* owner;
    wl_output* output;
    int x = 0, y = 0;  // its place in the compositor's space
    int scale = 1, coming_scale = 1;
  };

  WaylandPresenter(SDL_Window* window, wl_display* display, wl_surface* surface);
  Buffer* new_buffer();
  void drop_all();
  int window_scale() const;
  static void released(void* data, wl_buffer* buffer);
  static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version);
  static void output_placed(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t,
                            std::int32_t, std::int32_t, const char*, const char*, std::int32_t);
  static void output_scaled(void* data, wl_output*, std::int32_t factor);
  static void output_done(void* data, wl_output*);

  SDL_Window* window_;
  wl_display* display_;
  wl_surface* surface_;
  wl_event_queue* queue_ = nullptr;  // for the events of the buffers and of the registry
  wl_shm* shm_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;
  Uint32 layout_event_ = SDL_RegisterEvents(1);
  PictureScaler scaler_;
  Area fitted_{0, 0, 0, 0};
  int width_ = 0, height_ = 0, scale_ = 1;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  std::uint64_t uses_ = 0;
};

}  // namespace ringsweep
