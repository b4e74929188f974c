#pragma once

#include <png.h>

namespace ringsweep {

// The libpng functions the kitty canvas calls, loaded the first time they are
// asked for rather than when the program starts: only a terminal that shows
// kitty images needs the library, and a run anywhere else spends nothing on
// loading and relocating it and libz.
struct PngLibrary {
  decltype(&png_create_write_struct) create_write_struct;
  decltype(&png_create_info_struct) create_info_struct;
  decltype(&png_destroy_write_struct) destroy_write_struct;
  decltype(&png_get_io_ptr) get_io_ptr;
  decltype(&png_set_longjmp_fn) set_longjmp_fn;
  decltype(&png_set_write_fn) set_write_fn;
  decltype(&png_set_IHDR) set_IHDR;
  decltype(&png_set_PLTE) set_PLTE;
  decltype(&png_set_compression_level) set_compression_level;
  decltype(&png_set_compression_strategy) set_compression_strategy;
  decltype(&png_set_filter) set_filter;
  decltype(&png_set_rows) set_rows;
  decltype(&png_write_png) write_png;
};

// The library the program was built with, loaded once; null when it cannot
// be loaded.
const PngLibrary* png_library();

}  // namespace ringsweep
