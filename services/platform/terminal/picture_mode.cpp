/*
 * Decides how a terminal gets the picture and builds the canvas that draws it. Terminal type,
 * locale, environment and the terminal's own answers are folded into one PictureMode, which
 * make_canvas then combines with the window size of the moment. The mode does not depend on that
 * size, so one mode serves every resize, and a window too small for pixels gets text cells without
 * the mode changing.
 */
#include "services/platform/terminal/picture_mode.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <string>
#include <string_view>

#if RINGSWEEP_KITTY
#include "services/platform/terminal/canvas/kitty_canvas.h"
#endif
#include "services/platform/terminal/canvas/pixel_layout.h"
#include "services/platform/terminal/canvas/sixel_canvas.h"

namespace ringsweep {

bool worth_asking(const char* term) {
  return places_cursor(term) && !is_linux_console(term);
}

ColourDepth announced_depth(const char* (*variable)(const char*)) {
  const auto value = [&](const char* name) {
    const char* text = variable(name);
    return std::string_view(text ? text : "");
  };
  const std::string_view colorterm = value("COLORTERM");
  // Unset and empty variables count alike here, as the lambda turns null into an empty view.
  if (colorterm == "truecolor" || colorterm == "24bit" || !value("TMUX").empty() ||
      !value("MLTERM").empty()) {
    return ColourDepth::direct;
  }
  // Terminals that show 24-bit colours exactly without announcing them, nor
  // telling when asked: rxvt-unicode and st.
  const std::string_view term = value("TERM");
  // "st" must match whole or be followed by a dash: "st-256color" passes, while a longer name that
  // merely begins with "st" does not.
  if (term.starts_with("rxvt-unicode") || term == "st" || term.starts_with("st-")) {
    return ColourDepth::direct;
  }
  // Found anywhere in the name: "xterm-direct" and "xterm-kitty" match, "xterm-256color" falls
  // through to the palette.
  for (std::string_view direct : {"direct", "truecolor", "24bit", "tmux", "kitty", "alacritty",
                                  "foot", "wezterm", "ghostty", "contour"}) {
    if (term.find(direct) != std::string_view::npos) return ColourDepth::direct;
  }
  return ColourDepth::palette256;
}

PictureMode choose_mode(const char* term, bool utf8, ColourDepth announced,
                        const TerminalAnswers& answers) {
  PictureMode mode;
  // Returns before `announced` and `answers` are looked at, so graphics stay none and the cell
  // size 0.
  if (is_linux_console(term)) {
    mode.cells = utf8 ? CellStyle::blocks : CellStyle::spaces;
    mode.depth = ColourDepth::console16;
    return mode;
  }
  mode.cells = utf8 ? CellStyle::braille : CellStyle::spaces;
  mode.depth = announced == ColourDepth::direct || answers.keeps_direct_colour
                   ? ColourDepth::direct
                   : ColourDepth::palette256;
  // Kitty wins when both are on offer; a build without it still reaches sixel.
  if (answers.kitty_images && kitty_images_built) {
    mode.graphics = PixelGraphics::kitty;
  } else if (answers.sixel) {
    mode.graphics = PixelGraphics::sixel;
  }
  mode.cell_width = answers.cell_width;
  mode.cell_height = answers.cell_height;
  mode.largest_sixel_width = answers.largest_sixel_width;
  mode.largest_sixel_height = answers.largest_sixel_height;
  return mode;
}

std::unique_ptr<TerminalCanvas> make_canvas(const PictureMode& mode, int columns, int rows,
                                            int x_pixels, int y_pixels) {
  int cell_width = mode.cell_width, cell_height = mode.cell_height;
  // The window's own pixels win over the answered cell size. 805 x 384 pixels in 80 x 24 cells
  // give 10 x 16, rounded down so that the cells together never exceed the window.
  if (columns > 0 && rows > 0 && x_pixels > 0 && y_pixels > 0) {
    cell_width = x_pixels / columns;
    cell_height = y_pixels / rows;
  }
#if RINGSWEEP_KITTY
  // Without the PNG library (loaded only now) the picture is in text cells.
  if (mode.graphics == PixelGraphics::kitty &&
      PixelLayout::fit(columns, rows, cell_width, cell_height).fits && png_encoder_loads()) {
    return std::make_unique<KittyCanvas>(columns, rows, cell_width, cell_height, mode.depth);
  }
#endif
  if (mode.graphics == PixelGraphics::sixel &&
      PixelLayout::fit(columns, rows, cell_width, cell_height, 1, mode.largest_sixel_width,
                       mode.largest_sixel_height)
          .fits) {
    return std::make_unique<SixelCanvas>(columns, rows, cell_width, cell_height, mode.depth,
                                         mode.largest_sixel_width, mode.largest_sixel_height);
  }
  // Text cells take their shape from the cells' pixels, however they were
  // learnt; a size beyond what the terminal's size fields hold says nothing.
  const auto extent = [](int cell, int count) {
    // Dividing first keeps the product from overflowing: with 80 columns a cell of 819 gives
    // 65520, one of 820 gives 0.
    return cell > 0 && count > 0 && cell <= 65535 / count ? cell * count : 0;
  };
  return std::make_unique<CellCanvas>(columns, rows, extent(cell_width, columns),
                                      extent(cell_height, rows), mode.cells, mode.depth);
}

bool locale_is_utf8() {
  // Only the character type is looked at, and put back after.
  const char* was = std::setlocale(LC_CTYPE, nullptr);
  // Copied, because the next setlocale call may overwrite the string `was` points to.
  const std::string saved = was ? was : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "")) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

}  // namespace ringsweep
