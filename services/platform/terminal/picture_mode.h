#pragma once

#include <memory>
#include <string_view>

#include "services/platform/common/terminal_type.h"
#include "services/platform/terminal/canvas/cell_canvas.h"
#include "services/platform/terminal/canvas/screen_codes.h"
#include "services/platform/terminal/canvas/terminal_canvas.h"
#include "services/platform/terminal/terminal_query.h"

namespace ringsweep {

enum class PixelGraphics { none, sixel, kitty };

// Whether this build can send kitty images (it needs libpng).
#if RINGSWEEP_KITTY
inline constexpr bool kitty_images_built = true;
#else
inline constexpr bool kitty_images_built = false;
#endif

// How a terminal gets the picture: real pixels where it shows them (and the
// cells are large enough to hold the page), else text cells of `cells`.
struct PictureMode {
  CellStyle cells = CellStyle::braille;
  ColourDepth depth = ColourDepth::palette256;
  PixelGraphics graphics = PixelGraphics::none;
  int cell_width = 0, cell_height = 0;  // as the terminal answered, for when the size has none
  int largest_sixel_width = 0, largest_sixel_height = 0;  // 0 when not told
  friend bool operator==(const PictureMode&, const PictureMode&) = default;
};

// Whether the asked terminal is worth asking: the Linux console does not know
// the questions and could show them.
bool worth_asking(const char* term);

// Whether the terminal takes 24-bit colour codes, as far as the environment
// (read through `variable`) tells: COLORTERM, tmux, a terminal type that
// says so or names a terminal known to, and mlterm's own variable.
ColourDepth announced_depth(const char* (*variable)(const char*));

// The mode for a terminal of type `term` whose locale is or is not UTF-8,
// whose environment tells `announced` colours, and which gave `answers`.
PictureMode choose_mode(const char* term, bool utf8, ColourDepth announced,
                        const TerminalAnswers& answers);

// The canvas for a terminal of `columns` x `rows` cells and, when it tells,
// `x_pixels` x `y_pixels`.
std::unique_ptr<TerminalCanvas> make_canvas(const PictureMode& mode, int columns, int rows,
                                            int x_pixels, int y_pixels);

// Whether the locale's character set is UTF-8, as the environment sets it.
bool locale_is_utf8();

}  // namespace ringsweep
