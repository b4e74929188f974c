/*
 * Asks the X server for a window's size over SDL's own connection; another video system or a
 * failed query gives nothing.
 */
#include "services/platform/window/x11_window.h"

#include <SDL2/SDL_syswm.h>

namespace ringsweep {

std::optional<Area> x11_window_size(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo needs the version filled in beforehand.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) {
    return std::nullopt;
  }
  return Area{0, 0, attributes.width, attributes.height};
}

}  // namespace ringsweep
