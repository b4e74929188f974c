#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "services/platform/common/picture_scaler.h"
#include "services/platform/common/window_presenter.h"

struct wl_buffer;
struct wl_display;
struct wl_shm;
struct wl_surface;

namespace ringsweep {

// Pages as shared-memory buffers of the window's Wayland surface, each the
// whole drawable with the picture in its place: showing a prepared page is
// attaching its buffer, with no drawing at all. The window tells the
// presenter its size and the buffer scale its outputs call for.
class WaylandPresenter final : public WindowPresenter {
 public:
  WaylandPresenter(wl_display* display, wl_surface* surface, wl_shm* shm);
  ~WaylandPresenter() override;

  // The surface is `width` x `height` in the compositor's units, drawn at
  // `scale` pixels a unit, from the next layout on.
  void resize(int width, int height, int scale);

  Area drawable() override;
  void lay_out(const Area& fitted, int width, int height) override;
  bool present(const Page& page, PageKey key) override;

  // Whether the connection to the compositor has failed.
  bool connection_lost() const;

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

  Buffer* new_buffer();
  void drop_all();
  static void released(void* data, wl_buffer* buffer);

  wl_display* display_;
  wl_surface* surface_;
  wl_shm* shm_;
  int surface_width_ = 0, surface_height_ = 0, surface_scale_ = 1;  // as the window said
  PictureScaler scaler_;
  Area fitted_{0, 0, 0, 0};
  int width_ = 0, height_ = 0, scale_ = 1;  // of the buffers
  std::vector<std::unique_ptr<Buffer>> buffers_;
  std::uint64_t uses_ = 0;
};

}  // namespace ringsweep
