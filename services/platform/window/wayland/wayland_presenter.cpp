#include "services/platform/window/wayland/wayland_presenter.h"

#include <SDL2/SDL_syswm.h>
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

void ignore_global_removal(void*, wl_registry*, std::uint32_t) {}
void ignore_mode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void ignore_text(void*, wl_output*, const char*) {}

}  // namespace

std::unique_ptr<WaylandPresenter> WaylandPresenter::create(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
  std::unique_ptr<WaylandPresenter> presenter(
      new WaylandPresenter(window, info.info.wl.display, info.info.wl.surface));
  return presenter->shm_ ? std::move(presenter) : nullptr;
}

WaylandPresenter::WaylandPresenter(SDL_Window* window, wl_display* display, wl_surface* surface)
    : window_(window), display_(display), surface_(surface) {
  // SDL dispatches the default queue; the presenter's own objects answer on
  // a queue of their own, so that they never run inside SDL's event handling
  // and SDL's never inside theirs.
  queue_ = wl_display_create_queue(display_);
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue_);
  wl_registry* registry = wl_display_get_registry(wrapped);
  wl_proxy_wrapper_destroy(wrapped);
  static const wl_registry_listener registry_listener = {&WaylandPresenter::global,
                                                         ignore_global_removal};
  wl_registry_add_listener(registry, &registry_listener, this);
  wl_display_roundtrip_queue(display_, queue_);  // the globals
  wl_display_roundtrip_queue(display_, queue_);  // each output's place and scale
  wl_registry_destroy(registry);
  // From now on the outputs' events come with SDL's, so that a change of
  // scale reaches the program while SDL waits for events.
  for (const std::unique_ptr<Output>& o : outputs_) {
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(o->output), nullptr);
  }
}

void WaylandPresenter::global(void* data, wl_registry* registry, std::uint32_t name,
                              const char* interface, std::uint32_t version) {
  auto* self = static_cast<WaylandPresenter*>(data);
  if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    self->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2) {
    static const wl_output_listener output_listener = {
        &WaylandPresenter::output_placed, ignore_mode, &WaylandPresenter::output_done,
        &WaylandPresenter::output_scaled, ignore_text, ignore_text};
    auto output = std::make_unique<Output>(Output{self, nullptr});
    output->output =
        static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
    wl_output_add_listener(output->output, &output_listener, output.get());
    self->outputs_.push_back(std::move(output));
  }
}

void WaylandPresenter::output_placed(void* data, wl_output*, std::int32_t x, std::int32_t y,
                                     std::int32_t, std::int32_t, std::int32_t, const char*,
                                     const char*, std::int32_t) {
  auto* output = static_cast<Output*>(data);
  if (!output) return;
  output->x = x;
  output->y = y;
}

void WaylandPresenter::output_scaled(void* data, wl_output*, std::int32_t factor) {
  if (data) static_cast<Output*>(data)->coming_scale = std::max(factor, 1);
}

void WaylandPresenter::output_done(void* data, wl_output*) {
  auto* output = static_cast<Output*>(data);
  if (!output || output->coming_scale == output->scale) return;
  output->scale = output->coming_scale;
  SDL_Event event{};
  event.type = output->owner->layout_event_;
  SDL_PushEvent(&event);
}

// The scale of the output SDL places the window on, matched by position;
// the largest of all when none matches.
int WaylandPresenter::window_scale() const {
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) < 3) return 1;
  SDL_Rect bounds{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  const bool placed = display >= 0 && SDL_GetDisplayBounds(display, &bounds) == 0;
  int largest = 1;
  for (const std::unique_ptr<Output>& o : outputs_) {
    if (placed && o->x == bounds.x && o->y == bounds.y) return o->scale;
    largest = std::max(largest, o->scale);
  }
  return largest;
}

WaylandPresenter::~WaylandPresenter() {
  drop_all();
  // The outputs stay until the connection closes, deaf to their events: the
  // compositor also tells SDL's window surface of every output bound here
  // that it enters or leaves, and such news of an output destroyed here
  // would reach SDL 2.26 as no output at all, which it reads without looking
  // (a crash as SDL closes the window, now and then).
  for (const std::unique_ptr<Output>& o : outputs_) {
    wl_proxy_set_user_data(reinterpret_cast<wl_proxy*>(o->output), nullptr);
  }
  if (shm_) wl_shm_destroy(shm_);
  wl_event_queue_destroy(queue_);
}

bool WaylandPresenter::connection_lost() const {
  return wl_display_get_error(display_) != 0;
}

Area WaylandPresenter::drawable() {
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  scale_ = window_scale();
  return {0, 0, width * scale_, height * scale_};
}

void WaylandPresenter::lay_out(const Area& fitted, int width, int height) {
  if (fitted == fitted_ && width == width_ && height == height_) return;
  drop_all();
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
  wl_display_dispatch_queue_pending(display_, queue_);  // buffers given back since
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
