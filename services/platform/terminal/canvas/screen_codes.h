#pragma once

#include <string>

#include "services/platform/terminal/canvas/cell_grid.h"

namespace ringsweep {

// The colours a terminal shows and the escape codes every canvas writes
// around its picture.

// The colours a terminal shows: any 24-bit colour, the 256-colour palette, or
// the Linux console's 16 (bright ones in the foreground only).
enum class ColourDepth { direct, palette256, console16 };

// The xterm 256-colour index nearest to a palette colour, from the colour
// cube and the grey ramp (never the theme's own 16 colours).
int nearest_256(int palette_colour);

// Appends the code that sets palette colour `colour` as the foreground
// (`layer` 38) or the background (`layer` 48) in colours of `depth`.
void append_colour(std::string& out, int layer, int colour, ColourDepth depth);

// Black behind the picture in any theme, and the same around it: the code
// that resets the attributes to that background.
const char* black_background(ColourDepth depth);

// A blank black screen, all cells as `CellGrid` starts them; on a terminal
// too small for the picture, the notice that says so.
std::string clear_screen(const TerminalLayout& layout, ColourDepth depth);

}  // namespace ringsweep
