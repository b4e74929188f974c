#include "services/platform/wayland/wayland_presenter.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "services/platform/posix/unique_fd.h"

namespace ringsweep {

namespace {

// The replay's six pages, and a few more for while the compositor still
// holds the ones last shown.
constexpr std::size_t kept_pages = 6, most_buffers = 12;
static_assert(most_buffers <= PageBook::remembered);

}  // namespace

WaylandPresenter::WaylandPresenter(wl_display* display, wl_surface* surface, wl_shm* shm)
    : display_(display), surface_(surface), shm_(shm) {}

WaylandPresenter::~WaylandPresenter() {
  drop_all();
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
  buffers_.clear();
}

void WaylandPresenter::released(void* data, wl_buffer*) {
  static_cast<Buffer*>(data)->busy = false;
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
  buffer->pixels = static_cast<std::uint32_t*>(memory);
  buffer->bytes = bytes;
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd.get(), static_cast<std::int32_t>(bytes));
  buffer->buffer =
      wl_shm_pool_create_buffer(pool, 0, width_, height_, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  wl_buffer_add_listener(buffer->buffer, &listener, buffer.get());
  return buffers_.emplace_back(std::move(buffer)).get();
}

bool WaylandPresenter::present(const Page& page, PageKey key) {
  // A surface too thin for any of the picture gets black buffers.
  if (width_ <= 0 || height_ <= 0) return true;
  ++uses_;
  Buffer* shown = nullptr;
  for (const std::unique_ptr<Buffer>& b : buffers_) {
    if (b->key == key) shown = b.get();
  }
  if (!shown) {
    // The free buffer least recently on view: in the drawing, the same page
    // as it stood six frames ago, a few points short of this one.
    Buffer* oldest = nullptr;
    for (const std::unique_ptr<Buffer>& b : buffers_) {
      if (!b->busy && (!oldest || b->last_used < oldest->last_used)) oldest = b.get();
    }
    Area area{0, 0, fitted_.width, fitted_.height};
    const bool room = buffers_.size() < (oldest ? kept_pages : most_buffers);
    if (room) {
      shown = new_buffer();
      if (!shown) return false;
      std::fill(shown->pixels, shown->pixels + shown->bytes / 4, 0xff000000u);
    } else {
      shown = oldest ? oldest
                     : std::min_element(buffers_.begin(), buffers_.end(), [](auto& a, auto& b) {
                         return a->last_used < b->last_used;
                       })->get();
      area = scaler_.changed_area(shown->page, page);
    }
    shown->key = key;
    shown->page = page;
    std::uint32_t* corner = shown->pixels +
                            static_cast<std::ptrdiff_t>(fitted_.y + area.y) * width_ + fitted_.x +
                            area.x;
    scaler_.scale_area(page, area, corner, width_);
  }
  shown->last_used = uses_;
  shown->busy = true;
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= 3) {
    wl_surface_set_buffer_scale(surface_, scale_);
  }
  wl_surface_attach(surface_, shown->buffer, 0, 0);
  wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(surface_);
  wl_display_flush(display_);
  return !connection_lost();
}

}  // namespace ringsweep
