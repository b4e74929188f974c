#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "services/platform/common/picture_scaler.h"
#include "services/platform/common/window_presenter.h"
#include "services/platform/wayland/wayland_buffer_choice.h"

struct wl_buffer;
struct wl_display;
struct wl_event_queue;
struct wl_shm;
struct wl_surface;

namespace ringsweep {

// Pages as shared-memory buffers of the window's Wayland surface, each the
// whole drawable with the picture in its place. There are as few buffers as
// the compositor makes necessary (WaylandBufferChoice): a page is drawn into
// one the compositor has released, only where it differs from what that
// buffer holds, and the compositor is told only what differs from the page
// on view. The window tells the presenter its size and the buffer scale its
// outputs call for.
class WaylandPresenter final : public WindowPresenter {
 public:
  WaylandPresenter(wl_display* display, wl_surface* surface, wl_shm* shm);
  ~WaylandPresenter() override;

  // The surface is `width` x `height` in the compositor's units, drawn at
  // `scale` pixels a unit, from the next layout on.
  void resize(int width, int height, int scale);
  // The longest a page waits for the compositor to release a buffer: a
  // refresh of the output.
  void set_refresh(std::chrono::milliseconds refresh) { refresh_ = refresh; }

  Area drawable() override;
  void lay_out(const Area& fitted, int width, int height) override;
  bool present(const Page& page, PageKey key) override;
  // Puts on view the page that found every buffer busy, once one is free;
  // false when the connection failed.
  bool catch_up();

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

    WaylandPresenter* owner = nullptr;
    std::size_t number = 0;
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
  };

  Buffer* new_buffer();
  void draw_bars(Buffer& buffer);
  bool take_releases(int timeout_ms);
  bool wait_for_release();
  void damage(const Area& area);
  void drop_all();
  static void released(void* data, wl_buffer* buffer);

  wl_display* display_;
  wl_surface* surface_;
  wl_shm* shm_;
  // The buffers' events, taken before each page whatever else is pending.
  wl_event_queue* queue_;
  int surface_width_ = 0, surface_height_ = 0, surface_scale_ = 1;  // as the window said
  PictureScaler scaler_;
  WaylandBufferChoice choice_{scaler_};
  Area fitted_{0, 0, 0, 0};
  int width_ = 0, height_ = 0, scale_ = 1;  // of the buffers
  std::vector<std::unique_ptr<Buffer>> buffers_;
  std::chrono::milliseconds refresh_{17};
  bool whole_ = true;    // the next page is the layout's first: all of it is damage
  bool behind_ = false;  // a page waits for a free buffer
  Page waiting_{};
};

}  // namespace ringsweep
