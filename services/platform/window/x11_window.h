#pragma once

#include <SDL2/SDL.h>

#include <optional>

#include "services/platform/common/picture_fit.h"

namespace ringsweep {

// The size that the X server gives `window`, when it is an X11 window.
// Without a window manager a fullscreen request changes nothing, yet SDL then
// takes the window to be as large as the display; the server knows better.
std::optional<Area> x11_window_size(SDL_Window* window);

}  // namespace ringsweep
