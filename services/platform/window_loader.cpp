#include "services/platform/window_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "services/platform/common/window_module.h"
#include "services/platform/posix/fd_io.h"

namespace ringsweep {

namespace {

bool names_a_desktop(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// The folder the program was started from, with its closing slash.
std::string program_folder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string program(path, static_cast<std::size_t>(length));
  return program.substr(0, program.rfind('/') + 1);
}

// The module `name` beside the program, as it is built, or where it is
// installed (`installed`, from the program's folder).
std::string module_path(const char* name, const char* installed) {
  const std::string folder = program_folder();
  const std::string beside = folder + name;
  if (access(beside.c_str(), F_OK) == 0) return beside;
  return folder + installed;
}

void say(const std::string& text) {
  const std::string line = "ringsweep: " + text + "\n";
  write_all(STDERR_FILENO, line);
}

// A window from the module at `path`, whose window `what` names in what
// is said when the module cannot be loaded.
std::unique_ptr<Platform> window_from(const std::string& path, const std::string& what) {
  // Kept loaded for the rest of the run: the window's code lives in it.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    say("the " + what + "'s libraries cannot be loaded, so the run goes on without a " + what +
        ": " + dlerror());
    return nullptr;
  }
  using Entry = Platform* (*)();
  auto entry = reinterpret_cast<Entry>(dlsym(module, window_entry_name));
  if (!entry) {
    say("the " + what + " module has no entry, so the run goes on without a " + what + ": " +
        dlerror());
    return nullptr;
  }
  return std::unique_ptr<Platform>(entry());
}

}  // namespace

std::unique_ptr<Platform> load_window_platform() {
  // A compositor first; where it cannot have a window (no compositor there,
  // no seat, no shared memory, no toplevel role), the X11 display that may
  // be beside it (XWayland).
  if (names_a_desktop("WAYLAND_DISPLAY")) {
    if (std::unique_ptr<Platform> window =
            window_from(module_path(RINGSWEEP_WAYLAND_MODULE, RINGSWEEP_INSTALLED_WAYLAND_MODULE),
                        "Wayland window")) {
      return window;
    }
  }
  if (!names_a_desktop("DISPLAY")) return nullptr;
  return window_from(module_path(RINGSWEEP_WINDOW_MODULE, RINGSWEEP_INSTALLED_WINDOW_MODULE),
                     "window");
}

}  // namespace ringsweep
