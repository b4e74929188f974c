/*
 * Opens libpng at run time and fills a table of function pointers from it, all or nothing. The
 * first call of png_library() runs load(), which looks up each name with find(); later calls give
 * the same table, or null again after a failure.
 */
#include "services/platform/terminal/canvas/png_library.h"

#include <dlfcn.h>

#include <optional>

namespace ringsweep {

namespace {

#define RINGSWEEP_TEXT(x) #x
// The extra level expands the argument before # makes it text; RINGSWEEP_TEXT alone would yield
// the macro's name, not 16.
#define RINGSWEEP_NUMBER_TEXT(x) RINGSWEEP_TEXT(x)
// The name the library has in the system's search, from the header it was
// built against: libpng16.so.16 for libpng 1.6.
constexpr const char* library_name = "libpng" RINGSWEEP_NUMBER_TEXT(
    PNG_LIBPNG_VER_DLLNUM) ".so." RINGSWEEP_NUMBER_TEXT(PNG_LIBPNG_VER_SONUM);

// Function is deduced from the field passed in, so the symbol takes the type the header declares.
template <typename Function>
bool find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

std::optional<PngLibrary> load() {
  // Kept loaded for the rest of the run.
  void* library = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
  if (!library) return std::nullopt;
  PngLibrary png{};
  const bool found =
      find(library, "png_create_write_struct", png.create_write_struct) &&
      find(library, "png_create_info_struct", png.create_info_struct) &&
      find(library, "png_destroy_write_struct", png.destroy_write_struct) &&
      find(library, "png_get_io_ptr", png.get_io_ptr) &&
      find(library, "png_set_longjmp_fn", png.set_longjmp_fn) &&
      find(library, "png_set_write_fn", png.set_write_fn) &&
      find(library, "png_set_IHDR", png.set_IHDR) && find(library, "png_set_PLTE", png.set_PLTE) &&
      find(library, "png_set_compression_level", png.set_compression_level) &&
      find(library, "png_set_compression_strategy", png.set_compression_strategy) &&
      find(library, "png_set_filter", png.set_filter) &&
      find(library, "png_set_rows", png.set_rows) && find(library, "png_write_png", png.write_png);
  // One missing name rejects the whole library, so callers need no null check per function.
  if (!found) {
    dlclose(library);
    return std::nullopt;
  }
  return png;
}

}  // namespace

const PngLibrary* png_library() {
  static const std::optional<PngLibrary> loaded = load();
  return loaded ? &*loaded : nullptr;
}

}  // namespace ringsweep
