// libFuzzer target for the layout code: fitting the picture into a window,
// the scaler's resize, the pixel layout of a terminal, and the canvas a
// terminal gets from its size and its answers. The input gives, two bytes
// each, a window size (0 to 400 each way), then a terminal's columns and rows
// (0 to 400), its size in pixels, an answered cell size and largest sixel
// image (0 to 65535), and one byte for what it showed (none, sixel, kitty).
// Whatever the sizes, nothing is written outside what was laid out, every
// area lies inside its drawable, and no cursor is moved off the terminal.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "services/page_store.h"
#include "services/platform/common/picture_fit.h"
#include "services/platform/common/picture_scaler.h"
#include "services/platform/terminal/canvas/pixel_layout.h"
#include "services/platform/terminal/canvas/sixel_canvas.h"
#include "services/platform/terminal/picture_mode.h"
#if RINGSWEEP_KITTY
#include "services/platform/terminal/canvas/kitty_canvas.h"
#endif

namespace {

using namespace ringsweep;

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  int next(int modulo) {
    int value = 0;
    for (int i = 0; i < 2; ++i) {
      value = value << 8 | (size > 0 ? *data : 0);
      if (size > 0) ++data, --size;
    }
    return value % modulo;
  }
};

void check(bool holds) {
  if (!holds) std::abort();
}

bool inside(const Area& a, int width, int height) {
  return a.x >= 0 && a.y >= 0 && a.width >= 0 && a.height >= 0 && a.x + a.width <= width &&
         a.y + a.height <= height;
}

// A page with a few lit points and a few changed for a second page.
const Page& test_page(bool changed) {
  static const auto make = [](bool second) {
    Page page{};
    for (int i = 0; i < 400; ++i) {
      const int x = (i * 37) % screen_width, y = (i * 53) % screen_height;
      page[static_cast<std::size_t>(y * screen_width + x)] = static_cast<std::uint8_t>(1 + i % 15);
    }
    if (second) page[static_cast<std::size_t>(screen_width * screen_height - 1)] = 12;
    return page;
  };
  static const Page first = make(false), second = make(true);
  return changed ? second : first;
}

void window(int width, int height) {
  const Area fitted = fit_picture(width, height);
  check(inside(fitted, width, height));
  check((fitted.width == 0) == (fitted.height == 0));
  PictureScaler scaler;
  scaler.resize(fitted.width, fitted.height);
  check(scaler.width() == fitted.width && scaler.height() == fitted.height);
  const std::size_t pixels = static_cast<std::size_t>(fitted.width) * fitted.height;
  std::vector<std::uint32_t> out(pixels + 1, 7u);
  scaler.scale(test_page(false), out.data(), fitted.width);
  const Area changed = scaler.changed_area(test_page(false), test_page(true));
  check(inside(changed, fitted.width, fitted.height));
  scaler.scale_area(test_page(true), changed, out.data() + changed.y * fitted.width + changed.x,
                    fitted.width);
  check(out.back() == 7u);
}

// Every cursor position (ESC [ row ; column H) in `bytes` is on the terminal.
void cursor_stays_on(std::string_view bytes, int columns, int rows) {
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 2)) {
    std::size_t i = at + 2;
    long row = 0, column = 0;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9')
      row = row * 10 + bytes[i++] - '0';
    if (i >= bytes.size() || bytes[i] != ';') continue;
    ++i;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
      column = column * 10 + bytes[i++] - '0';
    }
    if (i >= bytes.size() || bytes[i] != 'H') continue;
    check(row >= 1 && row <= rows && column >= 1 && column <= columns);
  }
}

void pixel_layout_holds(const PixelLayout& l, int rows_free, int largest_width,
                        int largest_height) {
  if (!l.fits) return;
  const long room_width = static_cast<long>(l.columns) * l.cell_width;
  const long room_height = static_cast<long>(l.rows - rows_free) * l.cell_height;
  check(l.width >= screen_width && l.height >= screen_height);
  check(l.width <= PixelLayout::largest_picture_width &&
        l.height <= PixelLayout::largest_picture_height);
  check(l.x >= 0 && l.y >= 0 && l.x + l.width <= room_width && l.y + l.height <= room_height);
  check(l.margin_left >= 0 && l.margin_left < l.cell_width && l.margin_top >= 0 &&
        l.margin_top < l.cell_height);
  if (largest_width > 0) check(l.margin_left + l.width <= largest_width);
  if (largest_height > 0) check(l.margin_top + l.height <= largest_height);
}

void terminal(Input& in) {
  const int columns = in.next(401), rows = in.next(401);
  const int x_pixels = in.next(65536), y_pixels = in.next(65536);
  TerminalAnswers answers;
  answers.closed = true;
  answers.cell_width = in.next(65536);
  answers.cell_height = in.next(65536);
  answers.largest_sixel_width = in.next(65536);
  answers.largest_sixel_height = in.next(65536);
  const int shows = in.next(3);
  answers.sixel = shows == 1;
  answers.kitty_images = shows == 2;

  const int rows_free = in.next(3);
  const PixelLayout fitted =
      PixelLayout::fit(columns, rows, answers.cell_width % 300, answers.cell_height % 300,
                       rows_free, answers.largest_sixel_width, answers.largest_sixel_height);
  pixel_layout_holds(fitted, rows_free, answers.largest_sixel_width, answers.largest_sixel_height);

  const PictureMode mode = choose_mode("xterm-256color", true, ColourDepth::direct, answers);
  std::unique_ptr<TerminalCanvas> canvas = make_canvas(mode, columns, rows, x_pixels, y_pixels);
  check(canvas != nullptr);
  if (const auto* sixel = dynamic_cast<const SixelCanvas*>(canvas.get())) {
    pixel_layout_holds(sixel->layout(), 1, mode.largest_sixel_width, mode.largest_sixel_height);
  }
#if RINGSWEEP_KITTY
  if (const auto* kitty = dynamic_cast<const KittyCanvas*>(canvas.get())) {
    pixel_layout_holds(kitty->layout(), 0, 0, 0);
  }
#endif
  cursor_stays_on(canvas->clear(), columns, rows);
  cursor_stays_on(canvas->draw(test_page(false), 1), columns, rows);
  cursor_stays_on(canvas->draw(test_page(true), 2), columns, rows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  const int width = in.next(401), height = in.next(401);
  window(width, height);
  terminal(in);
  return 0;
}
