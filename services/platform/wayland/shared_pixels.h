#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

struct wl_buffer;
struct wl_shm;

namespace ringsweep {

// A buffer of the compositor's in shared memory, and its pixels as mapped
// here.
struct SharedPixels {
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = nullptr;
  std::size_t bytes = 0;
};

// A buffer of `width` x `height` XRGB pixels, named `name` for whoever lists
// the process's memory; nothing when it cannot be made. The caller destroys
// the buffer and unmaps the pixels.
std::optional<SharedPixels> shared_pixels(wl_shm* shm, int width, int height, const char* name);

}  // namespace ringsweep
