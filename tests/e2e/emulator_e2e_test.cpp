// The real program in real terminal emulators on a private X server:
// screenshots of the terminal window during the replay against the computed
// pages, the picture's shape on the screen, and the shell's screen back after
// Escape.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

#include "services/platform/terminal/canvas/cell_canvas.h"
#include "services/platform/terminal/canvas/cell_grid.h"
#include "services/platform/terminal/canvas/pixel_layout.h"
#include "tests/support/emulator_window.h"
#include "tests/support/scripted_run.h"
#include "tests/support/x11_session.h"

namespace ringsweep::testing {
namespace {

using namespace std::chrono_literals;

const std::string title = "ringsweep-emulator";

const RunResult& full_run() {
  static const RunResult run = run_scripted(full_drawing());
  return run;
}

// What the terminal is expected to be given: braille cells, or real pixels as
// sixel images or kitty images.
enum class Shown { braille, sixel, kitty };

struct Emulator {
  std::string name;
  Shown shown;
  // The emulator with its options, to which "sh -c SCRIPT" is appended. Each
  // has no border, padding or scroll bar, so the cells start at the window's
  // corner, and a light default background, so that black is the program's.
  std::vector<std::string> command;
  // Whether it may fail to start for want of something this machine lacks
  // (OpenGL under Xvfb): then the test is skipped, saying why.
  bool may_not_start = false;
};

std::ostream& operator<<(std::ostream& out, const Emulator& emulator) {
  return out << emulator.name;
}

bool on_path(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// What one cell of a screenshot holds: which palette colours appear exactly
// (bit N for colour N) and whether any other colour does.
struct ShotCell {
  std::uint16_t colours = 0;
  bool other = false;
};

struct ShotCells {
  TerminalSize size;
  int cell_width = 0, cell_height = 0;
  std::vector<ShotCell> cells;
  const ShotCell& at(int column, int row) const {
    return cells[static_cast<std::size_t>(row * size.columns + column)];
  }
};

ShotCells cells_of(const Screenshot& shot, const TerminalSize& size) {
  ShotCells out{size, size.x_pixels / size.columns, size.y_pixels / size.rows, {}};
  out.cells.resize(static_cast<std::size_t>(size.columns * size.rows));
  for (int row = 0; row < size.rows; ++row) {
    for (int column = 0; column < size.columns; ++column) {
      ShotCell& cell = out.cells[static_cast<std::size_t>(row * size.columns + column)];
      for (int y = row * out.cell_height; y < (row + 1) * out.cell_height; ++y) {
        for (int x = column * out.cell_width; x < (column + 1) * out.cell_width; ++x) {
          if (x >= shot.width || y >= shot.height) {
            cell.other = true;
            continue;
          }
          const Rgb pixel = shot.at(x, y);
          bool found = false;
          for (int colour = 0; colour < 16 && !found; ++colour) {
            if (pixel == palette[static_cast<std::size_t>(colour)]) {
              cell.colours |= static_cast<std::uint16_t>(1u << colour);
              found = true;
            }
          }
          if (!found) cell.other = true;
        }
      }
    }
  }
  return out;
}

// Why the cells do not show `page` as the program lays it out at this size:
// a cell the page lights must hold a pixel of exactly its colour, any other
// cell must be all black. Empty when they show it.
std::string mismatch(const ShotCells& shot, const Page& page) {
  const TerminalSize& size = shot.size;
  const TerminalLayout layout =
      TerminalLayout::fit(size.columns, size.rows, size.x_pixels, size.y_pixels);
  const CellGrid expected = text_cells::render(page, layout, CellStyle::braille);
  for (int row = 0; row < size.rows; ++row) {
    for (int column = 0; column < size.columns; ++column) {
      const bool inside = row >= layout.top && row < layout.top + layout.height &&
                          column >= layout.left && column < layout.left + layout.width;
      const Cell want = inside ? expected.at(column - layout.left, row - layout.top) : Cell{};
      const ShotCell& got = shot.at(column, row);
      const bool ok =
          want.dots != 0 ? (got.colours >> want.colour & 1) != 0 : got.colours == 1 && !got.other;
      if (!ok) {
        std::ostringstream why;
        why << "cell " << column << "," << row << " should be "
            << (want.dots ? "lit in colour " + std::to_string(want.colour) : "black")
            << " but holds colours 0x" << std::hex << got.colours
            << (got.other ? " and others" : "");
        return why.str();
      }
    }
  }
  return "";
}

// Where a picture of real pixels sits: sixel images stay above the last row
// and within the largest the terminal says it shows.
PixelLayout pixel_layout(const TerminalSize& size, Shown shown) {
  const bool sixel = shown == Shown::sixel;
  return PixelLayout::fit(size.columns, size.rows, size.x_pixels / size.columns,
                          size.y_pixels / size.rows, sixel ? 1 : 0, sixel ? size.sixel_width : 0,
                          sixel ? size.sixel_height : 0);
}

// The screen pixel at the middle of the run of `outputs` that shows each of
// `inputs` pixels, widened by the one under each screen pixel's centre.
std::vector<int> block_centres(int outputs, int inputs) {
  std::vector<int> first(static_cast<std::size_t>(inputs), -1), last(first);
  for (int i = 0; i < outputs; ++i) {
    const auto from = static_cast<std::size_t>((2 * i + 1) * inputs / (2 * outputs));
    if (first[from] < 0) first[from] = i;
    last[from] = i;
  }
  std::vector<int> centres(first.size());
  for (std::size_t i = 0; i < first.size(); ++i) centres[i] = (first[i] + last[i]) / 2;
  return centres;
}

// Whether a screen pixel shows palette colour `colour`. Kitty images carry
// the palette exactly; sixel colours travel in whole percent, so a channel
// arrives within 2 of its value (half a percent step and the terminal's own
// rounding), and nearer to it than to any other palette colour's.
bool shows_colour(Rgb pixel, int colour, Shown shown) {
  const Rgb& want = palette[static_cast<std::size_t>(colour)];
  if (shown != Shown::sixel) return pixel == want;
  const auto distance = [&](const Rgb& c) {
    return std::max({std::abs(pixel.r - c.r), std::abs(pixel.g - c.g), std::abs(pixel.b - c.b)});
  };
  if (distance(want) > 2) return false;
  for (const Rgb& other : palette) {
    if (!(other == want) && distance(other) <= distance(want)) return false;
  }
  return true;
}

// Why the screenshot does not show `page` in real pixels: at the centre of
// each page pixel's block the screen must show its colour, and the terminal
// around the picture must be black. Empty when it shows it.
std::string pixel_mismatch(const Screenshot& shot, const TerminalSize& size, Shown shown,
                           const Page& page) {
  const PixelLayout layout = pixel_layout(size, shown);
  if (!layout.fits) return "the terminal's cells hold no picture of real pixels";
  const std::vector<int> across = block_centres(layout.width, screen_width);
  const std::vector<int> down = block_centres(layout.height, screen_height);
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) {
      const int sx = layout.x + across[static_cast<std::size_t>(x)];
      const int sy = layout.y + down[static_cast<std::size_t>(y)];
      const int colour = pixel_at(page, x, y) & 15;
      if (!shows_colour(shot.at(sx, sy), colour, shown)) {
        const Rgb got = shot.at(sx, sy);
        return "page pixel " + std::to_string(x) + "," + std::to_string(y) + " in colour " +
               std::to_string(colour) + " shows as " + std::to_string(got.r) + "," +
               std::to_string(got.g) + "," + std::to_string(got.b) + " at " + std::to_string(sx) +
               "," + std::to_string(sy);
      }
    }
  }
  for (int y = 0; y < size.y_pixels; ++y) {
    for (int x = 0; x < size.x_pixels; ++x) {
      const bool inside = x >= layout.x && x < layout.x + layout.width && y >= layout.y &&
                          y < layout.y + layout.height;
      if (!inside && !(shot.at(x, y) == palette[0])) {
        return "pixel " + std::to_string(x) + "," + std::to_string(y) +
               " around the picture is not black";
      }
    }
  }
  return "";
}

struct Look {
  std::optional<int> page;
  std::string why_not;  // for the first page, when none matched
};

Look page_on_view(const Screenshot& screenshot, const TerminalSize& size, Shown shown) {
  const ShotCells shot = cells_of(screenshot, size);
  Look look;
  for (int number = 1; number <= 6; ++number) {
    const Page& page = full_run().pages[number];
    std::string why = shown == Shown::braille ? mismatch(shot, page)
                                              : pixel_mismatch(screenshot, size, shown, page);
    if (why.empty()) return {number, ""};
    if (number == 1) look.why_not = why;
  }
  return look;
}

struct Extent {
  int first_x = 1 << 30, first_y = 1 << 30, last_x = -1, last_y = -1;
  void add(int x, int y) {
    first_x = std::min(first_x, x);
    last_x = std::max(last_x, x);
    first_y = std::min(first_y, y);
    last_y = std::max(last_y, y);
  }
  int width() const { return last_x - first_x + 1; }
  int height() const { return last_y - first_y + 1; }
};

// The picture's width over its height on the screen, measured from how far
// the lit pixels of a page reach there against how far they reach on the
// page; `tolerance` (relative) is how good the measure is.
double measured_aspect(const Screenshot& shot, const TerminalSize& size, Shown shown,
                       const Page& page, double& tolerance) {
  Extent on_page, on_screen;
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) {
      if (pixel_at(page, x, y) != 0) on_page.add(x, y);
    }
  }
  for (int y = 0; y < size.y_pixels; ++y) {
    for (int x = 0; x < size.x_pixels; ++x) {
      if (!(shot.at(x, y) == palette[0])) on_screen.add(x, y);
    }
  }
  const double across = static_cast<double>(on_screen.width()) / on_page.width() * screen_width;
  const double down = static_cast<double>(on_screen.height()) / on_page.height() * screen_height;
  const double cell_width = static_cast<double>(size.x_pixels) / size.columns;
  const double cell_height = static_cast<double>(size.y_pixels) / size.rows;
  if (shown == Shown::braille) {
    // A lit pixel's dot holds the pixel's centre and is drawn somewhere in
    // its slot of the cell (2 x 4 slots), so each end of an extent is good to
    // one slot; and the picture's height is whole cells, good to half a cell.
    const TerminalLayout layout =
        TerminalLayout::fit(size.columns, size.rows, size.x_pixels, size.y_pixels);
    tolerance =
        cell_width / on_screen.width() + cell_height / 2 / on_screen.height() + 0.5 / layout.height;
  } else {
    // Each end of an extent is good to one block of a page pixel, and the
    // picture's size to a screen pixel.
    const PixelLayout layout = pixel_layout(size, shown);
    tolerance = static_cast<double>(layout.width) / screen_width / on_screen.width() +
                static_cast<double>(layout.height) / screen_height / on_screen.height() +
                1.0 / layout.height;
  }
  return across / down;
}

class RealTerminal : public ::testing::TestWithParam<Emulator> {
 protected:
  void key(::Window window, const std::string& name) {
    const std::optional<std::string> failed = xdotool(
        server_.display_name(), "windowfocus --sync " + std::to_string(window) + " key " + name);
    ASSERT_FALSE(failed) << *failed;
  }

  // The window once two screenshots 100 ms apart agree.
  Screenshot settled(::Window window) {
    Screenshot last = client_.grab(window);
    for (int look = 0; look < 50; ++look) {
      std::this_thread::sleep_for(100ms);
      Screenshot now = client_.grab(window);
      if (now == last) return now;
      last = std::move(now);
    }
    return last;
  }

  XvfbServer server_;
  X11Client client_{server_.display_name()};
};

TEST_P(RealTerminal, ShowsThePagesInTheirShapeAndAfterEscapeTheShellScreen) {
  const Emulator& emulator = GetParam();
  if (!on_path(emulator.command[0])) GTEST_SKIP() << emulator.command[0] << " is not installed";
  full_run();  // the pages to compare with, before the clock matters

  EmulatorWindow terminal(emulator.command, server_.display_name(), RINGSWEEP_BINARY,
                          SIZE_PROBE_BINARY);
  const std::optional<TerminalSize> size = terminal.wait_until_ready(30s);
  if (!size && emulator.may_not_start && terminal.emulator_gone()) {
    GTEST_SKIP() << emulator.name << " does not start here:\n" << terminal.emulator_errors();
  }
  ASSERT_TRUE(size.has_value()) << "the shell did not start:\n" << terminal.emulator_errors();
  const std::optional<::Window> window = client_.wait_for_window(title, 10s);
  ASSERT_TRUE(window.has_value()) << "no window titled " << title;
  const std::optional<std::string> unfocused =
      xdotool(server_.display_name(), "windowfocus --sync " + std::to_string(*window));
  ASSERT_FALSE(unfocused) << *unfocused;
  const auto [window_width, window_height] = client_.size_of(*window);
  ASSERT_GE(window_width, size->x_pixels);
  ASSERT_GE(window_height, size->y_pixels);
  RecordProperty("cells", std::to_string(size->columns) + "x" + std::to_string(size->rows) +
                              " of " + std::to_string(size->x_pixels / size->columns) + "x" +
                              std::to_string(size->y_pixels / size->rows) + " px");

  // The shell's screen before the run: its six lines, and the cursor on the
  // row below them, which differs from the empty rest.
  const Screenshot shell_screen = settled(*window);
  const ShotCells shell_cells = cells_of(shell_screen, *size);
  const Rgb empty = shell_screen.at(size->x_pixels - 1, size->y_pixels - 1);
  const auto row_drawn = [&](int row) {
    bool drawn = false;
    for (int y = row * shell_cells.cell_height; y < (row + 1) * shell_cells.cell_height; ++y) {
      for (int x = 0; x < 4 * shell_cells.cell_width; ++x) {
        drawn |= !(shell_screen.at(x, y) == empty);
      }
    }
    return drawn;
  };
  ASSERT_TRUE(row_drawn(0) && row_drawn(5)) << "no lines on the shell's screen to compare with";
  ASSERT_TRUE(row_drawn(6)) << "no cursor on the shell's screen to compare with";

  terminal.start_program();
  // The drawing takes about 13 s; from its last frames on, the pages on view
  // are the computed ones.
  std::string why_not;
  const auto replay_on_view = [&] {
    const Look look = page_on_view(client_.grab(*window), *size, emulator.shown);
    why_not = look.why_not;
    return look.page.has_value();
  };
  for (auto end = std::chrono::steady_clock::now() + 60s;
       !replay_on_view() && std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_GT(terminal.program(), 0) << "the program is not running";
  ASSERT_TRUE(why_not.empty()) << "the window never showed a page of the replay: " << why_not;

  std::set<int> seen;
  std::optional<double> aspect;
  double tolerance = 0;
  for (auto end = std::chrono::steady_clock::now() + 20s;
       (seen.size() < 2 || !aspect) && std::chrono::steady_clock::now() < end;) {
    const Screenshot shot = client_.grab(*window);
    const Look look = page_on_view(shot, *size, emulator.shown);
    if (!look.page) {
      why_not = look.why_not;
      std::this_thread::sleep_for(30ms);
      continue;
    }
    seen.insert(*look.page);
    if (!aspect) {
      aspect =
          measured_aspect(shot, *size, emulator.shown, full_run().pages[*look.page], tolerance);
    }
  }
  ASSERT_GE(seen.size(), 2u) << "the window did not show two pages of the replay; last look: "
                             << why_not;
  RecordProperty("aspect", std::to_string(*aspect));
  std::cout << emulator.name << ": " << size->columns << " x " << size->rows << " cells of "
            << size->x_pixels / size->columns << " x " << size->y_pixels / size->rows
            << " px, picture measured at " << *aspect << " : 1 (4:3 within " << 100 * tolerance
            << " %)\n";
  EXPECT_NEAR(*aspect, 4.0 / 3.0, 4.0 / 3.0 * tolerance) << "the picture is not 4:3 on the screen";

  // One press of Escape ends the replay, wherever in its pass it lands.
  key(*window, "Escape");
  EXPECT_EQ(terminal.wait_for_status(20s), "0") << "one Escape did not end the replay";
  EXPECT_EQ(terminal.settings_after(), terminal.settings_before());
  Screenshot after = client_.grab(*window);
  for (auto end = std::chrono::steady_clock::now() + 5s;
       !(after == shell_screen) && std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(50ms);
    after = client_.grab(*window);
  }
  if (!(after == shell_screen)) {
    Extent changed;
    for (int y = 0; y < after.height && y < shell_screen.height; ++y) {
      for (int x = 0; x < after.width && x < shell_screen.width; ++x) {
        if (!(after.at(x, y) == shell_screen.at(x, y))) changed.add(x, y);
      }
    }
    ADD_FAILURE() << "the shell's screen is not back as it was: pixels differ from ("
                  << changed.first_x << ", " << changed.first_y << ") to (" << changed.last_x
                  << ", " << changed.last_y << ")";
  }
}

// A command with "-o NAME=VALUE" for each setting.
std::vector<std::string> with_settings(std::vector<std::string> command,
                                       const std::vector<std::string>& settings) {
  for (const std::string& setting : settings) command.insert(command.end(), {"-o", setting});
  return command;
}

INSTANTIATE_TEST_SUITE_P(
    Emulators, RealTerminal,
    ::testing::Values(
        // 9 x 19 cells.
        Emulator{"xterm",
                 Shown::braille,
                 {"xterm", "-title", title, "-geometry", "100x40", "-b", "0", "-fa",
                  "DejaVu Sans Mono", "-fs", "11", "-e"}},
        // Started as a graphics terminal (sixel), its lines 1.3 times as tall:
        // 8 x 20 cells.
        Emulator{"xterm_vt340",
                 Shown::sixel,
                 {"xterm", "-ti", "vt340", "-title", title, "-geometry", "100x40", "-b", "0", "-fa",
                  "DejaVu Sans Mono", "-fs", "9", "-xrm", "XTerm*scaleHeight: 1.3", "-e"}},
        // Tall cells, 8 pixels between the lines: 8 x 25.
        Emulator{"urxvt",
                 Shown::braille,
                 {"urxvt", "-title", title, "-geometry", "100x40", "-b", "0", "+sb", "-lsp", "8",
                  "-fn", "xft:DejaVu Sans Mono:pixelsize=13", "-e"}},
        // Wide cells, 6 pixels between the letters: 12 x 14; sixel.
        Emulator{"mlterm",
                 Shown::sixel,
                 {"mlterm", "-T", title, "-g", "100x40", "--border=0", "--sb=false", "-w", "12",
                  "--csp=6", "-e"}},
        // Lines 130 % as tall: 8 x 22 cells; kitty images.
        Emulator{"kitty", Shown::kitty,
                 with_settings({"kitty", "--config", "NONE", "--title", title},
                               {"linux_display_server=x11", "initial_window_width=100c",
                                "initial_window_height=40c", "remember_window_size=no",
                                "window_padding_width=0", "placement_strategy=top-left",
                                "cursor_blink_interval=0", "background=#ffffff",
                                "foreground=#000000", "font_family=DejaVu Sans Mono",
                                "font_size=10", "adjust_line_height=130%"}),
                 true}),
    [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace ringsweep::testing
