// Loaded into the program with LD_PRELOAD: holds back every request on the
// second X connection that the process opens (SDL's connection for waking
// its own event wait) until that connection is closed. A wake-up sent to the
// window just before the run ends then always reaches the server after the
// window is gone, and its error comes back as the connection closes.

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace {

int connections_opened = 0;
Display* held = nullptr;

// Xlib's own definition: the next one after this library's, or, where the
// program loads Xlib later with a library of its own (the window module),
// the one in Xlib as loaded by then.
template <typename Function>
Function next_definition(const char* name) {
  void* found = dlsym(RTLD_NEXT, name);
  if (!found) {
    if (void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD)) found = dlsym(xlib, name);
  }
  return reinterpret_cast<Function>(found);
}

}  // namespace

extern "C" Display* XOpenDisplay(const char* name) {
  static const auto real = next_definition<Display* (*)(const char*)>("XOpenDisplay");
  Display* display = real(name);
  if (display && ++connections_opened == 2) held = display;
  return display;
}

extern "C" int XFlush(Display* display) {
  static const auto real = next_definition<int (*)(Display*)>("XFlush");
  if (display && display == held) return 1;
  return real(display);
}
