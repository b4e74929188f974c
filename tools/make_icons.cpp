// Writes the program's icons into the tree, for `make icons`:
//
//   make_icons DIR
//
// writes DIR/hicolor/SIZExSIZE/apps/ringsweep.png for every size in
// icon_sizes and DIR/hicolor/scalable/apps/ringsweep.svg. The PNGs are
// written through libpng.

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/icon_drawing.h"

namespace ringsweep::icons {

namespace {

// Expects size * size * 4 bytes in rgba and an existing directory, since fopen creates none. An
// existing file is overwritten.
void write_png(const std::filesystem::path& path, int size, const std::vector<std::uint8_t>& rgba) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot write " + path.string());
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, which skips C++ destructors. Keep objects that
  // need destroying out of the calls below, and leave file, png and info unchanged after this
  // point so that the cleanup can rely on them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    throw std::runtime_error("libpng failed on " + path.string());
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) {
    // Rows are packed without padding: at size 16, row 2 starts at byte 2 * 16 * 4 = 128.
    png_write_row(png, &rgba[static_cast<std::size_t>(y) * size * 4]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only on closing, so a full disk can first show here.
  if (std::fclose(file) != 0) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

void make_icons(const std::filesystem::path& dir) {
  // Runs the whole drawing, so it is done once and every size and the SVG share its dots.
  const std::vector<Dot> dots = page_dots();
  const std::filesystem::path theme = dir / "hicolor";
  for (int size : icon_sizes) {
    const auto apps = theme / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::filesystem::create_directories(apps);
    write_png(apps / "ringsweep.png", size, draw_icon(size, dots));
  }
  const auto scalable = theme / "scalable" / "apps";
  std::filesystem::create_directories(scalable);
  // Binary mode keeps line ends as written on every platform.
  std::ofstream svg(scalable / "ringsweep.svg", std::ios::binary);
  svg << draw_svg(dots);
  // The stream doesn't throw by itself; a failed open or write leaves it in a failed state, which
  // this one check catches after flushing.
  if (!svg.flush()) throw std::runtime_error("cannot write the SVG icon");
}

}  // namespace ringsweep::icons

int main(int argc, char** argv) {
  // Wrong usage exits with 2, a failure while making the icons with 1.
  if (argc != 2) {
    std::cerr << "usage: make_icons DIR\n";
    return 2;
  }
  try {
    ringsweep::icons::make_icons(argv[1]);
    return 0;
  } catch (const std::exception& failure) {
    std::cerr << "make_icons: " << failure.what() << '\n';
    return 1;
  }
}
