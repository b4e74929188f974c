#include "services/platform/window/x11_errors.h"

#include <X11/Xlib.h>

namespace ringsweep {

namespace {

// Every request that can fail here is one whose failure changes nothing the
// user sees: the window it names is already gone.
int ignore_x_error(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

void keep_x_errors_from_ending_the_run() {
  XSetErrorHandler(ignore_x_error);
}

}  // namespace ringsweep
