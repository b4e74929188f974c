/*
 * Keeps the pages of colour numbers in one shared Display and passes the visible page to the
 * platform when a plot, clear or copy changes it or another page is chosen. select_screen must
 * come before plotting or setting a world window, as both are refused in text mode. plot_point
 * maps world coordinates through the window to a pixel of the active page.
 */
#include "services/display.h"

#include <optional>

#include "services/display_probe.h"
#include "services/platform_holder.h"
#include "services/run_end.h"
#include "services/world_window.h"

namespace ringsweep {

namespace {

constexpr int colour_count = 16;

struct Display {
  bool graphics = false;
  int active = 0;
  int visible = 0;
  int foreground = 15;
  WorldWindow window = WorldWindow::pixels();
  PageStore pages;
  int last_copy_source = -1;
  std::vector<PlottedPoint>* trace = nullptr;
};

Display display;

int checked_page(std::int16_t number) {
  if (number < 0 || number >= page_count) illegal_function_call();
  return number;
}

// Changes to a hidden page stay in memory until that page is made visible or copied to the visible
// one.
void show_if_visible(int changed_page) {
  if (changed_page == display.visible) platform().show(display.pages[display.visible]);
}

void blank_all_pages() {
  for (Page& page : display.pages.pages) page.fill(0);
}

}  // namespace

// The trace sink is left in place, so a recording set up before the reset goes on after it.
void reset_display() {
  display.graphics = false;
  display.active = display.visible = 0;
  display.foreground = 15;
  display.window = WorldWindow::pixels();
  display.last_copy_source = -1;
  blank_all_pages();
}

void select_screen(std::int16_t mode, std::int16_t /*colour_switch*/, std::int16_t active_page,
                   std::int16_t visible_page) {
  if (mode != graphics_mode) illegal_function_call();
  // Both page numbers are checked before the display state changes.
  const int active = checked_page(active_page);
  const int visible = checked_page(visible_page);
  if (!display.graphics) {
    // Changing the mode blanks every page.
    display.graphics = true;
    blank_all_pages();
    display.window = WorldWindow::pixels();
    platform().open_display();
  }
  display.active = active;
  if (visible != display.visible) {
    display.visible = visible;
    show_if_visible(visible);
  }
}

void copy_page(std::int16_t source, std::int16_t destination) {
  const int from = checked_page(source);
  const int to = checked_page(destination);
  // Copying a page onto itself leaves last_copy_source as it was and shows nothing.
  if (from == to) return;
  display.pages[to] = display.pages[from];
  display.last_copy_source = from;
  show_if_visible(to);
}

void clear_screen() {
  if (!display.graphics) {
    platform().clear_text();
    return;
  }
  display.pages[display.active].fill(0);
  show_if_visible(display.active);
}

void set_foreground(std::int16_t colour) {
  if (colour < 0 || colour >= colour_count) illegal_function_call();
  display.foreground = colour;
}

void set_world_window(float x1, float y1, float x2, float y2, std::int16_t flag) {
  // A window without width or height is refused, as is one set in text mode.
  if (!display.graphics || x1 == x2 || y1 == y2) illegal_function_call();
  display.window =
      WorldWindow(x1, y1, x2, y2,
                  flag == 0 ? WorldWindow::Orientation::y_up : WorldWindow::Orientation::y_down);
}

void plot_point(float x, float y, std::int16_t colour) {
  if (!display.graphics || colour < 0 || colour >= colour_count) illegal_function_call();
  const std::optional<Pixel> pixel = display.window.to_pixel(x, y);
  // Recorded before the off-screen test, so points that miss the screen are traced too.
  if (display.trace) display.trace->push_back({x, y, colour, display.active, pixel.has_value()});
  if (!pixel) return;
  // Pages are stored row by row: the pixel at x 10, y 2 has index 2 x 320 + 10 = 650.
  display.pages[display.active][static_cast<std::size_t>(pixel->y * screen_width + pixel->x)] =
      static_cast<std::uint8_t>(colour);
  show_if_visible(display.active);
}

const PageStore& page_store() {
  return display.pages;
}
int active_page() {
  return display.active;
}
int last_copy_source() {
  return display.last_copy_source;
}
// The caller keeps ownership of the sink and must keep it alive until it is replaced or cleared.
void trace_plots(std::vector<PlottedPoint>* sink) {
  display.trace = sink;
}

}  // namespace ringsweep
