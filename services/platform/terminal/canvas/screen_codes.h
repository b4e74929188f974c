#pragma once

#include <string>

#include "services/platform/terminal/canvas/terminal_picture.h"

namespace ringsweep {

// The escape codes every canvas writes around its picture.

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
