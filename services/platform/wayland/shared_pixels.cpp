#include "services/platform/wayland/shared_pixels.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <climits>

#include "services/platform/posix/unique_fd.h"

namespace ringsweep {

std::optional<SharedPixels> shared_pixels(wl_shm* shm, int width, int height, const char* name) {
  if (width <= 0 || height <= 0) return std::nullopt;
  const int stride = width * 4;
  const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  if (bytes > INT_MAX) return std::nullopt;
  // The compositor maps the memory through its own descriptor from the pool;
  // this one is needed no longer than the pool is made.
  const UniqueFd fd(memfd_create(name, MFD_CLOEXEC));
  if (!fd || ftruncate(fd.get(), static_cast<off_t>(bytes)) != 0) return std::nullopt;
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (memory == MAP_FAILED) return std::nullopt;
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd.get(), static_cast<std::int32_t>(bytes));
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  return SharedPixels{buffer, static_cast<std::uint32_t*>(memory), bytes};
}

}  // namespace ringsweep
