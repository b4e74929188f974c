#include "services/platform/wayland/wayland_presenter.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>

#include "services/platform/posix/unique_fd.h"

namespace ringsweep {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t black = 0xff000000u;

bool empty(const Area& area) {
  return area.width <= 0 || area.height <= 0;
}

}  // namespace

WaylandPresenter::WaylandPresenter(wl_display* display, wl_surface* surface, wl_shm* shm)
    : display_(display), surface_(surface), shm_(shm), queue_(wl_display_create_queue(display)) {}

WaylandPresenter::~WaylandPresenter() {
  drop_all();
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
  if (fitted == fitted_ && width == width_ && height == height_ && surface_scale_ == scale_) {
    return;
  }
  drop_all();
  scale_ = surface_scale_;
  fitted_ = fitted;
  width_ = width;
  height_ = height;
  scaler_.resize(fitted.width, fitted.height);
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
  const int stride = width_ * 4;
  const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height_);
  if (bytes == 0 || bytes > INT_MAX) return nullptr;
  // The compositor maps the memory through its own descriptor from the pool;
  // this one is needed no longer than the pool is made.
  const UniqueFd fd(memfd_create("ringsweep-page", MFD_CLOEXEC));
  if (!fd) return nullptr;
  void* memory = MAP_FAILED;
  if (ftruncate(fd.get(), static_cast<off_t>(bytes)) == 0) {
    memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  }
  if (memory == MAP_FAILED) return nullptr;
  auto buffer = std::make_unique<Buffer>();
  buffer->owner = this;
  buffer->number = buffers_.size();
  buffer->pixels = static_cast<std::uint32_t*>(memory);
  buffer->bytes = bytes;
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd.get(), static_cast<std::int32_t>(bytes));
  buffer->buffer =
      wl_shm_pool_create_buffer(pool, 0, width_, height_, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  // Its releases come on the presenter's queue; none can come before the
  // request that makes it has gone out.
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(buffer->buffer), queue_);
  wl_buffer_add_listener(buffer->buffer, &listener, buffer.get());
  return buffers_.emplace_back(std::move(buffer)).get();
}

// Black only around the picture, which is drawn whole after it: above and
// below it, then left and right.
void WaylandPresenter::draw_bars(Buffer& buffer) {
  const Area bars[] = {
      {0, 0, width_, fitted_.y},
      {0, fitted_.y + fitted_.height, width_, height_ - fitted_.y - fitted_.height},
      {0, fitted_.y, fitted_.x, fitted_.height},
      {fitted_.x + fitted_.width, fitted_.y, width_ - fitted_.x - fitted_.width, fitted_.height}};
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
  while (wl_display_prepare_read_queue(display_, queue_) != 0) {
    if (wl_display_dispatch_queue_pending(display_, queue_) < 0) return false;
  }
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(display_);
    return false;
  }
  pollfd connection{wl_display_get_fd(display_), POLLIN, 0};
  if (poll(&connection, 1, timeout_ms) > 0) {
    if (wl_display_read_events(display_) < 0) return false;
  } else {
    wl_display_cancel_read(display_);
  }
  return wl_display_dispatch_queue_pending(display_, queue_) >= 0;
}

// The part of the buffer that changed, in the units the surface's version takes.
void WaylandPresenter::damage(const Area& area) {
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= 4) {
    wl_surface_damage_buffer(surface_, area.x, area.y, area.width, area.height);
    return;
  }
  const int left = area.x / scale_, top = area.y / scale_;
  const int right = (area.x + area.width + scale_ - 1) / scale_;
  const int bottom = (area.y + area.height + scale_ - 1) / scale_;
  wl_surface_damage(surface_, left, top, right - left, bottom - top);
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
    damaged.x += fitted_.x;
    damaged.y += fitted_.y;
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
                            static_cast<std::ptrdiff_t>(fitted_.y + area.y) * width_ + fitted_.x +
                            area.x;
    scaler_.scale_area(page, area, corner, width_);
  }
  choice_.attached(choice->buffer, page);
  whole_ = false;
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= 3) {
    wl_surface_set_buffer_scale(surface_, scale_);
  }
  wl_surface_attach(surface_, buffer->buffer, 0, 0);
  if (!empty(damaged)) damage(damaged);
  wl_surface_commit(surface_);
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
