#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "services/platform/common/picture_scaler.h"
#include "services/platform/common/window_presenter.h"
#include "services/platform/wayland/wayland_buffer_choice.h"

struct wl_buffer;
struct wl_compositor;
struct wl_display;
struct wl_event_queue;
struct wl_shm;
struct wl_subcompositor;
struct wl_subsurface;
struct wl_surface;
struct wp_viewport;
struct wp_viewporter;

namespace ringsweep {

// Pages as shared-memory buffers of the window's Wayland surface. Where the
// compositor can stretch a buffer (a viewporter) and put a surface on
// another (a subcompositor), the window's surface is a small black buffer
// stretched to the window's size, and the pages go to a surface over it,
// each buffer the picture alone; elsewhere, and for a layout whose picture
// is not at whole compositor units, each buffer is the whole drawable with
// the picture in its place. The picture's surface is in step with the
// window's: both change in the window's commit, so a new layout shows at
// once in full. There are as few buffers as the compositor makes necessary
// (WaylandBufferChoice): a page is drawn into one the compositor has
// released, only where it differs from what that buffer holds, and the
// compositor is told only what differs from the page on view. The window
// tells the presenter its size and the buffer scale its outputs call for.
class WaylandPresenter final : public WindowPresenter {
 public:
  // `subcompositor` and `viewporter` may be null: no surface for the picture.
  WaylandPresenter(wl_display* display, wl_surface* surface, wl_shm* shm, wl_compositor* compositor,
                   wl_subcompositor* subcompositor, wp_viewporter* viewporter);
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
  bool can_nest(const Area& fitted) const;
  wl_buffer* make_black(int width, int height);
  bool arrange();
  bool take_releases(int timeout_ms);
  void damage(wl_surface* surface, const Area& area);
  void drop_all();
  static void released(void* data, wl_buffer* buffer);

  wl_display* display_;
  wl_surface* surface_;
  wl_shm* shm_;
  wl_compositor* compositor_;
  wl_subcompositor* subcompositor_;
  wp_viewporter* viewporter_;
  // The picture's surface over the window's, and the window's stretch, made
  // for the first layout that uses them.
  wl_surface* picture_ = nullptr;
  wl_subsurface* subsurface_ = nullptr;
  wp_viewport* viewport_ = nullptr;
  wl_buffer* black_ = nullptr;  // the window's, stretched to it
  bool nested_ = false;         // the layout's pages go to the picture's surface
  // The buffers' events, taken before each page whatever else is pending.
  wl_event_queue* queue_;
  int surface_width_ = 0, surface_height_ = 0, surface_scale_ = 1;  // as the window said
  PictureScaler scaler_;
  WaylandBufferChoice choice_{scaler_};
  Area fitted_{0, 0, 0, 0};  // in the drawable
  int drawable_width_ = 0, drawable_height_ = 0;
  Area placed_{0, 0, 0, 0};                 // the picture in the buffers
  int width_ = 0, height_ = 0, scale_ = 1;  // of the buffers
  std::vector<std::unique_ptr<Buffer>> buffers_;
  std::chrono::milliseconds refresh_{17};
  bool whole_ = true;    // the next page is the layout's first: all of it is damage
  bool behind_ = false;  // a page waits for a free buffer
  Page waiting_{};
};

}  // namespace ringsweep
