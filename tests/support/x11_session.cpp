#include "tests/support/x11_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace ringsweep::testing {

namespace {

using namespace std::chrono_literals;

// Xlib's own handler ends the process at the first error; here a failed
// request only makes the call that made it fail, which each one tells.
int ignore_x_error(::Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

XvfbServer::XvfbServer(int depth) {
  const std::string screen = "1280x1024x" + std::to_string(depth);
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("pipe");
  // The server ends with the test, also when a time limit kills the test.
  child_ = ScopedChild([&] {
    close(ends[0]);
    const std::string fd = std::to_string(ends[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
  });
  close(ends[1]);
  // The server writes its display number once it listens; a server that
  // neither does so nor ends in time is a failure, not a wait without end.
  std::string number;
  bool whole = false;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!whole) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable{ends[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
    char c;
    if (read(ends[0], &c, 1) != 1) break;
    whole = c == '\n';
    if (!whole) number.push_back(c);
  }
  close(ends[0]);
  if (!whole || number.empty()) {
    child_.stop(SIGKILL);
    throw std::runtime_error("Xvfb did not start within 20 s (is it installed?)");
  }
  name_ = ":" + number;
}

XvfbServer::~XvfbServer() {
  // Xvfb checks for a termination request just before it waits for its
  // clients: a SIGTERM that lands between the check and the wait is only
  // seen at its next wake-up, which with no clients left is the screen
  // saver's, minutes later. So the request is repeated until it ends, and
  // a server still there after a few seconds is killed.
  const pid_t pid = child_.pid();
  if (!child_.stop_within(SIGTERM, 5s, 20ms)) {
    std::fprintf(stderr, "Xvfb %d did not end on SIGTERM: killed\n", static_cast<int>(pid));
  }
}

X11Client::X11Client(const std::string& display_name)
    : display_(XOpenDisplay(display_name.c_str())) {
  if (!display_) throw std::runtime_error("cannot connect to " + display_name);
  XSetErrorHandler(ignore_x_error);
}

X11Client::~X11Client() {
  XCloseDisplay(display_);
}

std::optional<Window> X11Client::find(Window under, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(display_, under, &name) && name) {
    const bool match = title == name;
    XFree(name);
    XWindowAttributes attributes;
    if (match && XGetWindowAttributes(display_, under, &attributes) &&
        attributes.map_state == IsViewable) {
      return under;
    }
  }
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display_, under, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned int i = 0; i < count && !found; ++i) found = find(children[i], title);
  if (children) XFree(children);
  return found;
}

std::optional<Window> X11Client::wait_for_window(const std::string& title,
                                                 std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::optional<Window> window = find(DefaultRootWindow(display_), title)) return window;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

bool X11Client::window_exists(const std::string& title) {
  return find(DefaultRootWindow(display_), title).has_value();
}

std::pair<int, int> X11Client::size_of(Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window, &attributes)) return {0, 0};
  return {attributes.width, attributes.height};
}

Screenshot X11Client::grab(Window window) {
  const auto [width, height] = size_of(window);
  if (width <= 0 || height <= 0) throw std::runtime_error("no window to take a screenshot of");
  return grab(window, 0, 0, width, height);
}

Screenshot X11Client::grab(Window window, int left, int top, int width, int height) {
  XImage* image = XGetImage(display_, window, left, top, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) {
    throw std::runtime_error("the server gave no image of " + std::to_string(width) + "x" +
                             std::to_string(height) + " at " + std::to_string(left) + "," +
                             std::to_string(top) + " of the window");
  }
  Screenshot shot{width, height, {}};
  shot.pixels.reserve(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      shot.pixels.push_back({static_cast<std::uint8_t>((pixel >> 16) & 0xff),
                             static_cast<std::uint8_t>((pixel >> 8) & 0xff),
                             static_cast<std::uint8_t>(pixel & 0xff)});
    }
  }
  XDestroyImage(image);
  return shot;
}

void X11Client::send_delete_window(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XFlush(display_);
}

std::optional<std::string> xdotool(const std::string& display_name, const std::string& arguments) {
  const std::string command = "DISPLAY=" + display_name + " xdotool " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "cannot start xdotool";
  std::string said;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    said.append(buffer, got);
  const int status = pclose(pipe);
  if (status == 0) return std::nullopt;
  return "xdotool " + arguments + ": status " + std::to_string(status) + ": " + said;
}

}  // namespace ringsweep::testing
