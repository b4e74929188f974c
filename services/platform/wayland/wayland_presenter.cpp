#include "services/platform/wayland/wayland_presenter.h"

#include <sys/mman.h>
#include <viewporter-client-protocol.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "services/platform/wayland/shared_pixels.h"
#include "services/platform/wayland/wayland_connection.h"

namespace ringsweep {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t black = 0xff000000u;

bool empty(const Area& area) {
  return area.width <= 0 || area.height <= 0;
}

}  // namespace

WaylandPresenter::WaylandPresenter(wl_display* display, wl_surface* surface, wl_shm* shm,
                                   wl_compositor* compositor, wl_subcompositor* subcompositor,
                                   wp_viewporter* viewporter)
    : display_(display),
      surface_(surface),
      shm_(shm),
      compositor_(compositor),
      subcompositor_(subcompositor),
      viewporter_(viewporter),
      queue_(wl_display_create_queue(display)) {}

WaylandPresenter::~WaylandPresenter() {
  drop_all();
  if (subsurface_) wl_subsurface_destroy(subsurface_);
  if (picture_) wl_surface_destroy(picture_);
  if (viewport_) wp_viewport_destroy(viewport_);
  if (black_) wl_buffer_destroy(black_);
  wl_event_queue_destroy(queue_);
}

bool WaylandPresenter::connection_lost() const {
  return wl_display_get_error(display_) != 0;
}

void WaylandPresenter::resize(int width, int height, int scale) {
  surface_width_ = width;
  surface_height_ = height;
  surface_scale_ = scale;
}

Area WaylandPresenter::drawable() {
  return {0, 0, surface_width_ * surface_scale_, surface_height_ * surface_scale_};
}

void WaylandPresenter::lay_out(const Area& fitted, int width, int height) {
  if (fitted == fitted_ && width == drawable_width_ && height == drawable_height_ &&
      surface_scale_ == scale_) {
    return;
  }
  drop_all();
  scale_ = surface_scale_;
  fitted_ = fitted;
  drawable_width_ = width;
  drawable_height_ = height;
  scaler_.resize(fitted.width, fitted.height);
  nested_ = can_nest(fitted);
  if (nested_) {
    placed_ = {0, 0, fitted.width, fitted.height};
    width_ = fitted.width;
    height_ = fitted.height;
  } else {
    placed_ = fitted;
    width_ = width;
    height_ = height;
  }
}

// A surface's position and size are in compositor units: the picture has a
// surface of its own only where its edges fall on whole units, or it would
// be shown half a pixel off or resampled.
bool WaylandPresenter::can_nest(const Area& fitted) const {
  if (!subcompositor_ || !viewporter_ || empty(fitted)) return false;
  return fitted.x % surface_scale_ == 0 && fitted.y % surface_scale_ == 0 &&
         fitted.width % surface_scale_ == 0 && fitted.height % surface_scale_ == 0;
}

// A black buffer a quarter of `width` x `height` each way (rounded up), to
// be stretched to it: a compositor that scales in fixed point may fall short
// of the far edges when the stretch is much larger than that. Null when it
// cannot be made.
wl_buffer* WaylandPresenter::make_black(int width, int height) {
  const std::optional<SharedPixels> black_pixels =
      shared_pixels(shm_, (width + 3) / 4, (height + 3) / 4, "ringsweep-black");
  if (!black_pixels) return nullptr;
  std::fill(black_pixels->pixels, black_pixels->pixels + black_pixels->bytes / 4, black);
  munmap(black_pixels->pixels, black_pixels->bytes);
  return black_pixels->buffer;
}

// The window's surface and the picture's for the layout's first page, to
// go on view with it in the window's next commit.
bool WaylandPresenter::arrange() {
  const bool versioned = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= 3;
  if (!nested_) {
    if (!picture_) return true;
    // Back to whole buffers: the picture's surface empty, nothing stretched.
    wl_surface_attach(picture_, nullptr, 0, 0);
    wl_surface_commit(picture_);
    wp_viewport_set_destination(viewport_, -1, -1);
    return true;
  }
  if (!picture_) {
    picture_ = wl_compositor_create_surface(compositor_);
    // The pointer and its cursor stay the window's surface's.
    wl_region* nowhere = wl_compositor_create_region(compositor_);
    wl_surface_set_input_region(picture_, nowhere);
    wl_region_destroy(nowhere);
    // Synchronised (as a subsurface starts): its commits show with the window's.
    subsurface_ = wl_subcompositor_get_subsurface(subcompositor_, picture_, surface_);
    viewport_ = wp_viewporter_get_viewport(viewporter_, surface_);
  }
  wl_subsurface_set_position(subsurface_, fitted_.x / scale_, fitted_.y / scale_);
  wp_viewport_set_destination(viewport_, drawable_width_ / scale_, drawable_height_ / scale_);
  if (versioned) {
    wl_surface_set_buffer_scale(surface_, 1);
    wl_surface_set_buffer_scale(picture_, scale_);
  }
  // Like the pages' buffers at a new layout, the black of the one before
  // goes now: the compositor shows what it took from it until this commit.
  if (black_) wl_buffer_destroy(black_);
  black_ = make_black(drawable_width_, drawable_height_);
  if (!black_) return false;
  wl_surface_attach(surface_, black_, 0, 0);
  wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
  return true;
}

WaylandPresenter::Buffer::~Buffer() {
  if (buffer) wl_buffer_destroy(buffer);
  if (pixels) munmap(pixels, bytes);
}

void WaylandPresenter::drop_all() {
  choice_.drop_all();
  buffers_.clear();
  whole_ = true;
}

void WaylandPresenter::released(void* data, wl_buffer*) {
  const auto* buffer = static_cast<Buffer*>(data);
  buffer->owner->choice_.released(buffer->number);
}

WaylandPresenter::Buffer* WaylandPresenter::new_buffer() {
  static const wl_buffer_listener listener = {&WaylandPresenter::released};
  const std::optional<SharedPixels> page_pixels =
      shared_pixels(shm_, width_, height_, "ringsweep-page");
  if (!page_pixels) return nullptr;
  auto buffer = std::make_unique<Buffer>();
  buffer->owner = this;
  buffer->number = buffers_.size();
  buffer->buffer = page_pixels->buffer;
  buffer->pixels = page_pixels->pixels;
  buffer->bytes = page_pixels->bytes;
  // Its releases come on the presenter's queue; none can come before the
  // request that makes it has gone out.
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(buffer->buffer), queue_);
  wl_buffer_add_listener(buffer->buffer, &listener, buffer.get());
  return buffers_.emplace_back(std::move(buffer)).get();
}

// Black only around the picture, which is drawn whole after it: above and
// below it, then left and right.
void WaylandPresenter::draw_bars(Buffer& buffer) {
  const Area& at = placed_;
  const Area bars[] = {{0, 0, width_, at.y},
                       {0, at.y + at.height, width_, height_ - at.y - at.height},
                       {0, at.y, at.x, at.height},
                       {at.x + at.width, at.y, width_ - at.x - at.width, at.height}};
  for (const Area& bar : bars) {
    for (int y = bar.y; y < bar.y + bar.height && bar.width > 0; ++y) {
      std::uint32_t* row = buffer.pixels + static_cast<std::ptrdiff_t>(y) * width_ + bar.x;
      std::fill(row, row + bar.width, black);
    }
  }
}

// Handles the releases the compositor has sent, waiting up to `timeout_ms`
// on the connection for more; false when the connection failed. Other
// events read on the way wait on their own queue for the window.
bool WaylandPresenter::take_releases(int timeout_ms) {
  return exchange_events(display_, queue_, timeout_ms);
}

// The part of the buffer that changed, in the units the surface's version takes.
void WaylandPresenter::damage(wl_surface* surface, const Area& area) {
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) >= 4) {
    wl_surface_damage_buffer(surface, area.x, area.y, area.width, area.height);
    return;
  }
  const int left = area.x / scale_, top = area.y / scale_;
  const int right = (area.x + area.width + scale_ - 1) / scale_;
  const int bottom = (area.y + area.height + scale_ - 1) / scale_;
  wl_surface_damage(surface, left, top, right - left, bottom - top);
}

bool WaylandPresenter::present(const Page& page, PageKey) {
  // A surface too thin for any of the picture gets black buffers.
  if (width_ <= 0 || height_ <= 0) {
    behind_ = false;
    return true;
  }
  if (!take_releases(0)) return false;
  std::optional<WaylandBufferChoice::Choice> choice = choice_.choose(page);
  // Every buffer busy: a refresh at most for the compositor to release one,
  // sleeping on the connection. The page goes on view later otherwise.
  const Clock::time_point deadline = Clock::now() + refresh_;
  while (!choice) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    if (!take_releases(static_cast<int>(left.count()))) return false;
    choice = choice_.choose(page);
  }
  if (!choice) {
    waiting_ = page;
    behind_ = true;
    return !connection_lost();
  }
  behind_ = false;
  const std::optional<std::size_t> on_view = choice_.on_view();
  if (on_view == choice->buffer && empty(choice->redraw)) {
    // The page on view already: only what the surface was told since.
    wl_surface_commit(surface_);
    wl_display_flush(display_);
    return !connection_lost();
  }
  Area damaged{0, 0, width_, height_};
  if (!whole_) {
    damaged = scaler_.changed_area(choice_.page_of(*on_view), page);
    damaged.x += placed_.x;
    damaged.y += placed_.y;
  }
  Buffer* buffer = choice->fresh ? new_buffer() : buffers_[choice->buffer].get();
  if (!buffer) return false;
  // A fresh buffer is drawn whole; one that held a page, only in the few
  // small parts where that page and this one differ.
  std::vector<Area> redrawn{choice->redraw};
  if (choice->fresh) {
    draw_bars(*buffer);
  } else if (!empty(choice->redraw)) {
    redrawn = scaler_.changed_areas(choice_.page_of(choice->buffer), page);
  }
  for (const Area& area : redrawn) {
    if (empty(area)) continue;
    std::uint32_t* corner = buffer->pixels +
                            static_cast<std::ptrdiff_t>(placed_.y + area.y) * width_ + placed_.x +
                            area.x;
    scaler_.scale_area(page, area, corner, width_);
  }
  choice_.attached(choice->buffer, page);
  if (whole_ && !arrange()) return false;
  whole_ = false;
  wl_surface* target = nested_ ? picture_ : surface_;
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(target)) >= 3) {
    wl_surface_set_buffer_scale(target, scale_);
  }
  wl_surface_attach(target, buffer->buffer, 0, 0);
  if (!empty(damaged)) damage(target, damaged);
  wl_surface_commit(target);
  // The picture's commit waits for the window's.
  if (nested_) wl_surface_commit(surface_);
  wl_display_flush(display_);
  return !connection_lost();
}

bool WaylandPresenter::catch_up() {
  if (!behind_) return true;
  if (!take_releases(0)) return false;
  if (!choice_.choose(waiting_)) return true;
  return present(waiting_, 0);
}

}  // namespace ringsweep
